#include "stub_version.h"

#include "program_field.h"
#include "version_mark.h"

#include <elf.h>

#include <cstring>

namespace pack {
namespace {

constexpr size_t kMaxSections = 4096;
constexpr size_t kMaxVersionBytes = 128;

// A plain object of type T at `off` in `bytes`; false when it does not fit.
template <class T>
bool read_at(std::string_view bytes, std::uint64_t off, T& out) {
  if (off > bytes.size() || bytes.size() - off < sizeof(T))
    return false;
  std::memcpy(&out, bytes.data() + off, sizeof(T));
  return true;
}

// The program a portable launcher's field names ("" for none): the copies
// of one launcher differ in that field only, so it tells which viewer runs.
std::string field_program(std::string_view stub) {
  const std::string tag = std::string(portable::kProgramTagHead) + portable::kProgramTagTail;
  const size_t at = stub.find(tag);
  if (at == std::string_view::npos)
    return {};
  const std::string_view rest = stub.substr(at + tag.size(), portable::kProgramFieldSize - tag.size());
  return std::string(rest.substr(0, rest.find('\0')));
}

}  // namespace

std::string stub_version(std::string_view stub) {
  Elf64_Ehdr eh{};
  if (!read_at(stub, 0, eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
      eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_shentsize != sizeof(Elf64_Shdr) ||
      eh.e_shnum > kMaxSections || eh.e_shstrndx >= eh.e_shnum)
    return {};
  Elf64_Shdr names{};
  if (!read_at(stub, eh.e_shoff + std::uint64_t{eh.e_shstrndx} * sizeof(Elf64_Shdr), names) ||
      names.sh_offset > stub.size() || names.sh_size > stub.size() - names.sh_offset)
    return {};
  const std::string_view strtab = stub.substr(names.sh_offset, names.sh_size);
  const std::string_view wanted(kVersionSection, std::strlen(kVersionSection) + 1);  // with its 0
  for (size_t i = 0; i < eh.e_shnum; ++i) {
    Elf64_Shdr s{};
    if (!read_at(stub, eh.e_shoff + i * sizeof(Elf64_Shdr), s))
      return {};
    if (s.sh_name >= strtab.size() || strtab.substr(s.sh_name, wanted.size()) != wanted)
      continue;
    if (s.sh_type == SHT_NOBITS || s.sh_offset > stub.size() ||
        s.sh_size > stub.size() - s.sh_offset)
      return {};
    std::string text;
    const std::string program = field_program(stub);
    if (!program.empty())  // the launcher's mark names the product; its field the viewer
      text = std::string(portable::display_name(program)) + " ";
    bool skipping = !program.empty();  // the mark's own name, up to its space
    for (char c : stub.substr(s.sh_offset, std::min<std::uint64_t>(s.sh_size, kMaxVersionBytes))) {
      if (c == '\0')
        break;
      if (skipping) {
        skipping = c != ' ';
        continue;
      }
      text += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return text;
  }
  return {};
}

}  // namespace pack
