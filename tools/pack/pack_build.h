// Building a package from the command line's files: read, then checked and
// written by the shared show writer.
#pragma once

#include "pack_args.h"

#include <string>
#include <string_view>
#include <vector>

namespace pack {

inline constexpr int kMaxHotspotEntries = 10;

struct HotspotText {
  std::string text;
  std::string error;  // why the entries were refused; empty when fine
};

// Hotspot text from --hotspot entries "X,Y,TEXT": records "N#X#Y#TEXT"
// (N counting from 1), padded with "N#0#0#" to ten records. No entries
// give an empty text.
HotspotText hotspot_text_from_entries(const std::vector<std::string>& entries);

struct PackResult {
  std::string error;               // one line, why nothing was written; empty on success
  std::vector<std::string> notes;  // lines told before the summary
  std::string summary;             // one line, what was written
};

// Checks everything, then writes the show to `options.output`: a program
// made from the viewer that --stub names, or that belongs to the packer at
// `packer` (see pack_stubs.h), or with --web a page (NAME.html).
PackResult make_package(const PackOptions& options, const QString& packer = {});

}  // namespace pack
