// The launcher's program field: which program of the runtime a portable file
// starts. The field is kProgramFieldSize bytes: the tag, then the program's
// name, then NUL bytes. The build writes it into each copy of the launcher
// (set_program.py), and the Werkstatt writes it into a copy of its own file
// to make a viewer for a show; the files differ in nothing else.
#pragma once

#include <cstddef>
#include <string_view>

namespace portable {

inline constexpr std::size_t kProgramFieldSize = 64;
// The tag, spelled in two pieces so that no program but the launcher (whose
// field holds it) contains it whole.
inline constexpr char kProgramTagHead[] = "TORMELIN-";
inline constexpr char kProgramTagTail[] = "PROGRAM:";
inline constexpr const char* kWideViewer = "tormelin-viewer";
inline constexpr const char* kTallViewer = "tormelin-viewer-vertikal";
inline constexpr const char* kWerkstatt = "tormelin-werkstatt";

// The name people know a program of the runtime by ("Tormelin" for the
// wide viewer and for anything unknown).
inline const char* display_name(std::string_view program) {
  if (program == kTallViewer) return "Tormelin-vertikal";
  if (program == kWerkstatt) return "Tormelin-Werkstatt";
  return "Tormelin";
}

}  // namespace portable
