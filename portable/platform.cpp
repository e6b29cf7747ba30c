/*
 * Chooses QT_QPA_PLATFORM for the viewer from the user's value and the kind of session.
 */
#include "platform.h"

#include <algorithm>

namespace launcher {

namespace {

bool carried(const std::string& name) { return name == "xcb" || name == "wayland"; }

// True when one of the ';'-separated entries "name[:options]" names a
// carried platform.
bool names_carried(const std::string& choice) {
  // `i` runs up to size() inclusive so the last entry is also checked; for "eglfs;xcb:x=1" it
  // tests "eglfs", then "xcb", and returns true.
  for (size_t i = 0; i <= choice.size();) {
    const size_t end = std::min(choice.find(';', i), choice.size());
    const std::string entry = choice.substr(i, end - i);
    if (carried(entry.substr(0, entry.find(':')))) return true;
    i = end + 1;
  }
  return false;
}

}  // namespace

std::string qpa_platform(const std::string& user_choice, const std::string& wayland_display,
                         const std::string& session_type) {
  if (names_carried(user_choice)) return user_choice;
  if (!wayland_display.empty() || session_type == "wayland") return "wayland;xcb";
  return "xcb";
}

}  // namespace launcher
