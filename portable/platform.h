// The Qt platform the viewer is started on. The runtime carries two: xcb
// for X11 and wayland for Wayland compositors.
//
// A QT_QPA_PLATFORM of the user's that names a carried platform (alone or in
// a list such as "wayland;xcb", with or without options) is kept as it is.
// Otherwise a Wayland session (WAYLAND_DISPLAY set, or XDG_SESSION_TYPE
// wayland) gets "wayland;xcb", so that Qt falls back to X11 (XWayland)
// where the compositor cannot be reached, and any other session "xcb". With
// no display at all the viewer then ends with its own message.
#pragma once

#include <string>

namespace launcher {

std::string qpa_platform(const std::string& user_choice, const std::string& wayland_display,
                         const std::string& session_type);

}  // namespace launcher
