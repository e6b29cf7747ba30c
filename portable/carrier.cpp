/*
 * Reads the launcher's own ELF file through read_at to find the runtime section and the program
 * name. find_section walks the section header table and the name table, checking each offset and
 * length against the file size before reading, and ends the start through damaged() on any
 * mismatch. read_blob then checks the section's header and turns it into a Blob.
 */
#include "carrier.h"

#include <elf.h>

#include <cstring>
#include <vector>

#include "elf_extent.h"
#include "launcher_io.h"
#include "program_field.h"
#include "runtime_blob.h"

// Which program of the runtime this file starts (program_field.h): the tag,
// then the name, written into each copy of the launcher after the build and
// by the Werkstatt into the viewers it makes from its own file.
extern "C" {
__attribute__((used)) volatile char tormelin_program_field[portable::kProgramFieldSize] =
    "TORMELIN-PROGRAM:";
}

namespace launcher {

namespace {

struct Section {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

// Checks off + len <= file_size without forming the sum, which could overflow: off 10 with len
// 2^64-5 fails because len exceeds file_size - off.
bool fits(std::uint64_t off, std::uint64_t len, std::uint64_t file_size) {
  return off <= file_size && len <= file_size - off;
}

Section find_section(int fd, std::uint64_t file_size) {
  Elf64_Ehdr eh{};
  // Only 64-bit ELF with at most 4096 sections of the expected entry size is accepted, and
  // e_shstrndx must name one of them.
  if (!read_at(fd, &eh, sizeof eh, 0) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
      eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_shentsize != sizeof(Elf64_Shdr) ||
      eh.e_shnum == 0 || eh.e_shnum > 4096 || eh.e_shstrndx >= eh.e_shnum)
    damaged("Programmkopf");
  if (!fits(eh.e_shoff, std::uint64_t{eh.e_shnum} * sizeof(Elf64_Shdr), file_size))
    damaged("Abschnittstabelle fehlt");
  std::vector<Elf64_Shdr> sh(eh.e_shnum);
  if (!read_at(fd, sh.data(), sh.size() * sizeof(Elf64_Shdr), eh.e_shoff))
    damaged("Abschnittstabelle");
  const Elf64_Shdr& names = sh[eh.e_shstrndx];
  // The name table is capped at 1 MB before a string of that size is allocated.
  if (names.sh_size > (1 << 20) || !fits(names.sh_offset, names.sh_size, file_size))
    damaged("Abschnittsnamen");
  std::string strtab(names.sh_size, '\0');
  if (!read_at(fd, strtab.data(), strtab.size(), names.sh_offset)) damaged("Abschnittsnamen");
  for (const Elf64_Shdr& s : sh) {
    if (s.sh_name >= strtab.size()) continue;
    // c_str() ends the last name with a NUL even when the table itself lacks one, so strcmp stays
    // inside strtab.
    if (std::strcmp(strtab.c_str() + s.sh_name, runtime_blob::kSectionName) != 0) continue;
    if (!fits(s.sh_offset, s.sh_size, file_size)) damaged("Laufzeit abgeschnitten");
    return {s.sh_offset, s.sh_size};
  }
  damaged("Laufzeit fehlt");
}

}  // namespace

std::string viewer_path() {
  // The field's names start after the whole tag, 9 + 8 = 17 bytes in.
  const size_t tag = std::strlen(portable::kProgramTagHead) + std::strlen(portable::kProgramTagTail);
  std::string name;
  // Stops at the first NUL or at the end of the 64-byte field, whichever comes first.
  for (size_t i = tag; i < portable::kProgramFieldSize && tormelin_program_field[i] != '\0'; ++i)
    name += tormelin_program_field[i];
  for (const char* known : {portable::kWideViewer, portable::kTallViewer, portable::kWerkstatt})
    if (name == known) return "bin/" + name;
  return {};
}

bool nothing_appended(int fd, std::uint64_t file_size) {
  return elf::extent([fd](void* to, std::size_t n, std::uint64_t at) {
           return read_at(fd, to, n, at);
         }) == file_size;
}

Blob read_blob(int fd, std::uint64_t file_size) {
  const Section s = find_section(fd, file_size);
  runtime_blob::Header h{};
  if (s.size < sizeof h || !read_at(fd, &h, sizeof h, s.offset)) damaged("Laufzeitkopf");
  if (std::memcmp(h.magic, runtime_blob::kMagic, sizeof h.magic) != 0)
    damaged("Laufzeitkennung");
  // The frame must fill the section exactly after the 56-byte header.
  if (h.frame_size != s.size - sizeof h) damaged("Laufzeitlänge");
  Blob b;
  b.frame_offset = s.offset + sizeof h;
  b.frame_size = h.frame_size;
  b.archive_size = h.archive_size;
  static const char hex[] = "0123456789abcdef";
  // Only the first 16 of the 32 id bytes are used, giving the 32 hex digits that name the runtime
  // folder.
  for (int i = 0; i < 16; ++i) {
    b.id += hex[h.id[i] >> 4];
    b.id += hex[h.id[i] & 15];
  }
  return b;
}

}  // namespace launcher
