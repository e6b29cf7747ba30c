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

// The user's temporary directory, always ending in '/'. Honours TMPDIR.
// Asked afresh on every call.
QString TempDir();

// A temporary file of the program: TempDir() + program_name + suffix.
QString temp_file(const QString& program_name, const char* suffix);

// The running executable (/proc/self/exe resolved), whatever its name.
QString own_executable();

// File name without directory and without its last extension.
QString program_name(const QString& exe_path);

// Offsets of the parts inside the content, or npos where absent.
struct Extents {
  static constexpr std::uint64_t npos = ~std::uint64_t{0};
  std::uint64_t pano = npos;      // p
  std::uint64_t hotspots = npos;  // h, searched from p + 8
  std::uint64_t sound = npos;     // s, searched from p + 8
};

// Marker search on the content (file without its last byte).
Extents find_markers(std::string_view content);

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
};

// Reads the package from `exe_path` and writes the temporary files into
// `temp_dir` (ending in '/') under `base_name`. Stale files of the same names
// are removed first. Stops at the first failing step; nothing is undone.
PackageResult read_package(const QString& exe_path, const QString& temp_dir,
                           const QString& base_name);

// Temporary file helpers.
// Removes `path` if it exists (a symlink is removed, never followed).
// Returns false only when something is there and cannot be removed.
bool remove_stale(const QString& path);
// Creates `path` exclusively (0600, no symlink followed) and writes `data`.
bool write_exclusive(const QString& path, std::string_view data);

}  // namespace payload
