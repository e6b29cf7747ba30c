// The launcher's own file, which carries the runtime: the ELF section
// ".tormelin_runtime" (see bundle.py for its layout), read through a
// descriptor, never from memory, so that a cut-off file is noticed rather
// than faulted on; and the program field that says which program of the
// runtime this file starts.
#pragma once

#include <cstdint>
#include <string>

namespace launcher {

// "bin/<program>" from the program field; empty when it names none of ours.
std::string viewer_path();

// The runtime's zstd frame in the file and what its header says.
struct Blob {
  std::uint64_t frame_offset = 0;
  std::uint64_t frame_size = 0;
  std::uint64_t archive_size = 0;
  std::string id;  // 32 hex digits
};

// The runtime carried in the file `fd` of `file_size` bytes; ends the start
// with the message of a damaged file when it is missing or cut off.
Blob read_blob(int fd, std::uint64_t file_size);

// True when nothing follows the program's own ELF parts (headers, sections
// and their table) in the file: no package is appended.
bool nothing_appended(int fd, std::uint64_t file_size);

}  // namespace launcher
