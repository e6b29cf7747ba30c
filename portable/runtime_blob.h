// The runtime blob inside the portable stub (written by bundle.py): a fixed
// header followed by one zstd frame of the file archive.
#pragma once

#include <cstdint>

namespace runtime_blob {

inline constexpr const char* kSectionName = ".tormelin_runtime";
inline constexpr char kMagic[8] = {'T', 'M', 'L', 'N', 'R', 'T', '0', '1'};

struct Header {
  char magic[8];
  std::uint64_t archive_size;  // bytes of the archive inside the frame
  std::uint64_t frame_size;    // bytes of the zstd frame after this header
  unsigned char id[32];        // SHA-256 of the archive
};
static_assert(sizeof(Header) == 56);

}  // namespace runtime_blob
