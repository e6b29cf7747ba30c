// Where an installed program finds the viewers that shows are made from:
// beside <prefix>/bin/<program>, in <prefix>/lib/tormelin/ (the Debian
// package's /usr/lib/tormelin/).
#pragma once

#include <QString>

namespace show {

inline constexpr const char* kWideViewer = "Tormelin";
inline constexpr const char* kTallViewer = "Tormelin-vertikal";

// <folder of program_file>/../lib/tormelin/<name>, cleaned; whether it
// exists is the caller's question.
QString installed_viewer(const QString& program_file, const char* name);

// The running program's own file.
QString own_program_file();

}  // namespace show
