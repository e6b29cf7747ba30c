// The launcher's choice of the Qt platform from the user's QT_QPA_PLATFORM
// and the session.
#include "platform.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* user;
  const char* wayland_display;
  const char* session_type;
  const char* platform;
};

TEST(Platform, SessionChoosesUnlessTheUserNamesACarriedOne) {
  const Case cases[] = {
      // Only an X display, only a Wayland one, both, neither.
      {"", "", "", "xcb"},
      {"", "", "x11", "xcb"},
      {"", "wayland-0", "", "wayland;xcb"},
      {"", "", "wayland", "wayland;xcb"},
      {"", "wayland-1", "x11", "wayland;xcb"},
      {"", "", "tty", "xcb"},
      // The user's choice wins when it names what the runtime carries.
      {"xcb", "wayland-0", "wayland", "xcb"},
      {"wayland", "", "x11", "wayland"},
      {"xcb:nograb", "wayland-0", "", "xcb:nograb"},
      {"wayland;xcb", "", "", "wayland;xcb"},
      {"eglfs;xcb", "wayland-0", "", "eglfs;xcb"},
      // Platforms the runtime lacks give way to the session's.
      {"offscreen", "", "", "xcb"},
      {"wayland-egl", "wayland-0", "", "wayland;xcb"},
      {"xcbx;", "", "", "xcb"},
      {";", "", "wayland", "wayland;xcb"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(launcher::qpa_platform(c.user, c.wayland_display, c.session_type), c.platform)
        << "QT_QPA_PLATFORM=" << c.user << " WAYLAND_DISPLAY=" << c.wayland_display
        << " XDG_SESSION_TYPE=" << c.session_type;
}

}  // namespace
