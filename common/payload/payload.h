// The package appended to a viewer executable, and its extraction.
//
// File layout (all offsets in bytes, the last byte of the file is the
// start-mode byte and is not part of the "content"):
//
//   stub | PANO | picture | HOTSPOTS | hotspot text | [SOUND | sound] | mode
//
// The three markers are never spelled as byte strings in this code: the
// stub must not contain them, or it would find itself instead of its package.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

#include "hotspots.h"

namespace payload {

// The three marker byte sequences, assembled at run time.
std::string marker_pano();      // 8 bytes
std::string marker_hotspots();  // 12 bytes
std::string marker_sound();     // 14 bytes

// Suffixes of the temporary files, appended to the program name.
inline constexpr const char* kPictureSuffix = "_pic_pano.tmp";
inline constexpr const char* kMidiSuffix = "_pano-sound.mid";
inline constexpr const char* kOtherSoundSuffix = "_pano-sound.mp3";

// The user's temporary directory as a native path, always ending in '/':
// $TMPDIR when it is an absolute path; otherwise a directory of the user's own:
// $XDG_RUNTIME_DIR when it is set and usable, else <shared_root>/tormelin-<uid>
// (made with mode 0700, and taken only when it is a real directory owned by
// the user). Empty when there is none: every file step then fails. Asked
// afresh on every call.
// `why`, when given, says why there is none (the folder and the cause).
QByteArray TempDir(const QByteArray& shared_root = "/tmp", QByteArray* why = nullptr);

// A temporary file of the program: TempDir() + program_name + suffix; empty
// when there is no temporary directory.
QByteArray temp_file(const QByteArray& program_name, const char* suffix);

// Which file carries the package: what to open to read it, and the file's
// own path as bytes, from which the program's name comes. Every start finds
// its package through own_file().
struct OwnFile {
  QByteArray open_path;  // opened to read the package
  QByteArray path;       // the file's path, bytes as the file system has them

  // A file known by its path (tests, tools).
  static OwnFile at(const QByteArray& file_path) { return {file_path, file_path}; }
};

// The file that carries the package when the portable launcher started this
// program: the descriptor named by TORMELIN_CARRIER_FD, when it is an open
// regular file; -1 otherwise (the program carries its own package).
int carrier_fd();

// The link through which the carrying file is opened and its path read:
// /proc/self/fd/<carrier_fd()> for a viewer the launcher started, else
// /proc/self/exe.
std::string own_file_link();

// The file carrying the package: own_file_link() itself (whatever became of
// the file's name since), its path read from that link.
OwnFile own_file();

// The program's name: the file name without its directory, less a trailing
// ".exe" (in any case) when something is left before it. Bytes as they are.
QByteArray program_name(const QByteArray& file_path);

// A name for display: UTF-8 when the bytes are valid UTF-8, otherwise
// Windows-1252 (names from ZIP files made on Windows), as hotspot texts.
QString display_name(const QByteArray& name);

// Offsets of the parts inside the content, or npos where absent.
struct Extents {
  static constexpr std::uint64_t npos = ~std::uint64_t{0};
  std::uint64_t pano = npos;      // p
  std::uint64_t hotspots = npos;  // h, searched from p + 8
  std::uint64_t sound = npos;     // s, searched from p + 8
};

// Marker search on the content (file without its last byte); in a program
// file, after the program's own ELF parts.
Extents find_markers(std::string_view content);

// The parts of a whole file's package, as the viewers find them. Views into
// the file's bytes.
struct PackageParts {
  bool has_package = false;   // the picture marker was found
  bool complete = false;      // the picture's end and every part found in order
  std::string_view picture;   // valid when the picture's end was found
  std::string_view text;      // hotspot text (valid when complete)
  bool has_sound = false;
  std::string_view sound;
  char start_mode = 0;        // last byte of the file (when not empty)
};
PackageParts split_package(std::string_view file);

// True when `file` holds a package (its picture marker), as a start would
// find it; false also when the file cannot be read.
bool carries_package(const OwnFile& file);

enum class ReadStatus {
  Ok,         // picture (and sound) extracted, hotspot text parsed
  NoPicture,  // no picture marker: the caller shows the one error message
  Failed,     // any other failure: the caller ends silently
};

enum class SoundKind { None, Midi, Other };

struct PackageResult {
  ReadStatus status = ReadStatus::Failed;
  char start_mode = 0;            // last byte of the file (valid from the read on)
  bool have_start_mode = false;
  SoundKind sound = SoundKind::None;   // the sound file that was written
  bool hotspot_text_present = false;   // non-empty hotspot text (H button shown)
  HotspotParse hotspots;               // valid when status == Ok
  QByteArray why;  // a failed read: the file or folder at fault and the cause
};

// Reads the package from `file` and writes the temporary files into
// `temp_dir` (ending in '/'; empty fails) under `base_name`. Stale files of
// the same names are removed first. Stops at the first failing step;
// nothing is undone.
PackageResult read_package(const OwnFile& file, const QByteArray& temp_dir,
                           const QByteArray& base_name);

// Temporary file helpers.
// Removes `path` if it exists (a symlink is removed, never followed).
// Returns false only when something is there and cannot be removed.
bool remove_stale(const QByteArray& path);
// Creates `path` exclusively (0600, no symlink followed) and writes `data`.
bool write_exclusive(const QByteArray& path, std::string_view data);

}  // namespace payload
