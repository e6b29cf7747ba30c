// The variables the launcher sets for the program of the runtime, after
// taking the desktop's values of them away (viewer_start.h). A program of
// the runtime that starts one of the desktop's programs takes them away
// again, so that the desktop's program finds its own libraries and plugins.
#pragma once

namespace launcher {

inline constexpr const char* kLauncherVariables[] = {
    "LD_LIBRARY_PATH",     "QT_PLUGIN_PATH",      "QT_QPA_PLATFORM", "QT_QPA_PLATFORM_PLUGIN_PATH",
    "TORMELIN_CARRIER_FD", "TORMELIN_RUNTIME"};

}  // namespace launcher
