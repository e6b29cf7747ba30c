// Running the program of the runtime. It is started through the checked
// folder's descriptor, kept open across the start
// (/proc/self/fd/<n>/bin/<viewer>), and so are its libraries, plugins and
// SoundFont: no path is looked up again once the folder has been checked.
// What the viewer gets: TORMELIN_CARRIER_FD, an open read-only descriptor of
// the launcher's own file (with the package), TORMELIN_RUNTIME,
// LD_LIBRARY_PATH and QT_PLUGIN_PATH into the runtime, QT_QPA_PLATFORM=xcb
// (the one platform carried), and the launcher's arguments unchanged.
//
// The runtime also carries the build's C library, C++ runtime and a few more
// of the desktop's libraries (listed in sys/choices); each is used only where
// the desktop's own is older or missing (system_libs.h). With the carried C
// library the viewer is started through the carried dynamic loader, which is
// told the library folders itself (--library-path), so that the whole
// process uses the carried C library while the desktop's X, GL, font and
// sound libraries still load; LD_LIBRARY_PATH is then left as the user had
// it.
#pragma once

#include <string>
#include <vector>

namespace launcher {

// How the viewer is started: its program, environment and arguments. The
// runtime is reached only through `runtime`, the checked folder's descriptor,
// which stays open in the viewer (/proc/self/fd/<runtime>/...).
struct ViewerStart {
  std::string program;
  std::vector<std::string> env;
  std::vector<std::string> args;
};

ViewerStart viewer_start(int runtime, int carrier, int argc, char** argv);

// Runs `s` in place of this process; ends with a message when it cannot.
[[noreturn]] void exec_start(ViewerStart& s);

}  // namespace launcher
