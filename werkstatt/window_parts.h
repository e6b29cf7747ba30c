// What the rooms of the Werkstatt's window share: the screens a show is
// made for, the program's name, temporary folders, how sizes and lengths
// are said.
#pragma once

#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstddef>

#include "show_model.h"

namespace werkstatt {

inline constexpr const char* kProgram = "Tormelin-Werkstatt";
inline constexpr int kPreviewEndMs = 3000;  // a preview's time to end on SIGTERM before it is killed
inline constexpr int kKeptNames = 20;       // numbered names tried for the unsaved changes
// The small screen that every hotspot text should fit on and the large one
// most shows are seen on, pixels, and what a desktop takes of their height
// (title bar and panel).
inline constexpr QSize kSmallScreen(1366, 768);
inline constexpr QSize kLargeScreen(1920, 1080);
inline constexpr int kDesktopTakes = 60;

// The desktop's environment for programs the Werkstatt starts for the
// maker (the browser): without what the portable launcher set for the
// Werkstatt's own libraries and plugins.
QProcessEnvironment desktop_environment();

// A new folder of the user's own (mode 0700) in the temporary directory,
// its name starting with `prefix`; empty when none can be made.
QString private_folder(const char* prefix);

// The part of a picture of `size` that a viewer of `kind` shows at its
// smallest size on a small screen, where a popup must fit: at least as wide
// (wide shows) or as high (tall shows) as the screen.
QSize small_screen_part(QSize size, Kind kind);

// The part of a picture of `size` in which a viewer of `kind`, maximised
// on `screen`, shows hotspots: at 100 % (where alone markers show) the
// wide viewer moves the picture along its width and centres it in the room
// above its tool bar, the tall one moves it along its height and centres it
// beside its side strip. The whole picture when it fits that room.
QRect start_view(QSize size, Kind kind, QSize screen);

// What the maker should know before a picture of `size` goes into a web page.
QString page_size_note(QSize size);

// "33,5 MB", "89 KB": bytes as a maker reads them.
QString size_text(double bytes);
// "20:00 min", "0:07 min": a tune's length.
QString length_text(double seconds);

}  // namespace werkstatt
