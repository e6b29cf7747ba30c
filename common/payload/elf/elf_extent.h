// Where the parts of a 64-bit ELF file end: its header, its program and
// section header tables and every section with bytes in the file. Whatever
// follows was appended to the program (a show's package). The launcher reads
// its file through a descriptor, the package reader has it mapped; both pass
// a reader.
#pragma once

#include <elf.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace elf {

// `read(void* to, std::size_t n, std::uint64_t at)` copies n bytes from
// offset `at` and returns false where the file has not got them. Returns 0
// for a file that is not a 64-bit ELF file or whose section table cannot be
// read.
template <class Read>
std::uint64_t extent(Read&& read) {
  Elf64_Ehdr eh{};
  if (!read(&eh, sizeof eh, 0) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
      eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_shentsize != sizeof(Elf64_Shdr) ||
      eh.e_shnum == 0 || eh.e_shnum > 4096)
    return 0;
  std::vector<Elf64_Shdr> sh(eh.e_shnum);
  if (!read(sh.data(), sh.size() * sizeof(Elf64_Shdr), eh.e_shoff))
    return 0;
  // The table was read, so its end lies within the file; so does any part
  // counted below that does not wrap around (the caller compares).
  const auto end_of = [](std::uint64_t off, std::uint64_t len) {
    return off + len < off ? UINT64_MAX : off + len;
  };
  std::uint64_t end = eh.e_shoff + std::uint64_t{eh.e_shnum} * sizeof(Elf64_Shdr);
  end = std::max(end, end_of(eh.e_phoff, std::uint64_t{eh.e_phnum} * eh.e_phentsize));
  for (const Elf64_Shdr& s : sh)
    if (s.sh_type != SHT_NOBITS)
      end = std::max(end, end_of(s.sh_offset, s.sh_size));
  return end;
}

}  // namespace elf
