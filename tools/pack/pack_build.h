// Building a package: checks on every part, then one write of
// stub + markers + parts + start-mode byte.
#pragma once

#include "pack_args.h"

#include <QByteArray>
#include <QSize>

#include <string>
#include <string_view>
#include <vector>

namespace pack {

inline constexpr int kMaxHotspotEntries = 10;
inline constexpr char kDefaultStartMode = 'K';

// What Qt tells about a picture from its header.
struct PictureInfo {
  bool readable = false;
  QByteArray format;  // "png", "jpeg", ...
  QSize size;         // pixels
};

enum class PictureCheck {
  Header,  // format and size from the header (a decode only when the
           // handler cannot tell the size without one)
  Decode,  // also decode the whole picture once: finds truncated or corrupt
           // data that the header hides, at the cost of the full image in memory
};

// Looks at `bytes` the way QImageReader will when the viewer loads them.
PictureInfo probe_picture(std::string_view bytes, PictureCheck check = PictureCheck::Header);

// The first of the three package markers found in `bytes`, empty if none.
std::string find_any_marker(std::string_view bytes);

struct HotspotText {
  std::string text;
  std::string error;  // why the entries were refused; empty when fine
};

// Hotspot text from --hotspot entries "X,Y,TEXT": records "N#X#Y#TEXT"
// (N counting from 1), padded with "N#0#0#" to ten records. No entries
// give an empty text.
HotspotText hotspot_text_from_entries(const std::vector<std::string>& entries);

struct PackResult {
  std::string error;    // one line, why nothing was written; empty on success
  std::string summary;  // one line, what was written
};

// Checks everything, then writes the package to `options.output`.
PackResult make_package(const PackOptions& options);

}  // namespace pack
