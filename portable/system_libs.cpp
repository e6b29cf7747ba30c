/*
 * Decides whether the desktop's copy of a library is older than a copy the runtime carries, using
 * only raw file reads and plain system calls. desktop_older finds the desktop's copy with
 * desktop_library, which asks the loader's cache through from_cache and then a fixed list of
 * folders. It reads that copy's version either from its ELF version definitions (highest_version)
 * or from the name of the file it resolves to (file_version), and compares the two with older.
 * File wraps a read-only descriptor whose reads must lie inside the file, and parse_version turns
 * dotted text into numbers. The only state is the constants chosen per architecture when
 * compiling.
 */
#include "system_libs.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace system_libs {
namespace {

#if defined(__x86_64__)
constexpr const char* kLoader = "/lib64/ld-linux-x86-64.so.2";
constexpr std::int32_t kCacheArch = 0x0300;  // FLAG_X8664_LIB64
constexpr const char* kMultiarch = "x86_64-linux-gnu";
#elif defined(__aarch64__)
constexpr const char* kLoader = "/lib/ld-linux-aarch64.so.1";
constexpr std::int32_t kCacheArch = 0x0a00;  // FLAG_AARCH64_LIB64
constexpr const char* kMultiarch = "aarch64-linux-gnu";
#else
#error "the loader's name and cache flags of this architecture are missing"
#endif
// The low byte of a cache entry's flags gives the library type and the high byte the architecture;
// an entry matches only when both equal this build's values.
constexpr std::int32_t kCacheElfLibc6 = 0x0003;  // FLAG_ELF_LIBC6
constexpr std::int32_t kCacheTypeMask = 0x00ff;
constexpr std::int32_t kCacheArchMask = 0xff00;
// These caps (64 MiB for a cache, 4 MiB for a section or a stretch of names) bound the memory
// allocated from sizes that are read out of files.
constexpr size_t kMaxCacheBytes = 64u << 20;
constexpr std::uint64_t kMaxSectionBytes = 4u << 20;

// size_ stays 0 unless the open and fstat succeed and the file is regular, so on any other file
// every read of one or more bytes fails the bounds check.
class File {
 public:
  explicit File(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat st {};
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode))
      size_ = static_cast<std::uint64_t>(st.st_size);
  }
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  std::uint64_t size() const { return size_; }
  // Reads n bytes at off, all of them inside the file.
  bool read(void* buf, std::uint64_t n, std::uint64_t off) const {
    // The check is written as n > size_ - off so that off + n cannot overflow.
    if (off > size_ || n > size_ - off) return false;
    auto* p = static_cast<char*>(buf);
    while (n > 0) {
      const ssize_t r = ::pread(fd_, p, n, static_cast<off_t>(off));
      // An interrupted read is retried; a result of 0 means the file ended early, and the read
      // then fails rather than looping.
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      p += r;
      n -= static_cast<std::uint64_t>(r);
      off += static_cast<std::uint64_t>(r);
    }
    return true;
  }

 private:
  int fd_;
  std::uint64_t size_ = 0;
};

}  // namespace

// Trace of "2.36": 2 is pushed at the dot, and 36 at the end, giving {2, 36}. "2.", ".5", "2..3"
// and "" all give empty, and so does any other character.
Version parse_version(std::string_view s) {
  Version v;
  unsigned n = 0;
  bool digit = false;
  for (const char c : s) {
    if (c >= '0' && c <= '9') {
      // Before multiplying, n must be at most (UINT_MAX - 9) / 10, so that n * 10 + 9 still fits.
      if (n > (UINT_MAX - 9) / 10) return {};
      n = n * 10 + static_cast<unsigned>(c - '0');
      digit = true;
    } else if (c == '.' && digit) {
      v.push_back(n);
      n = 0;
      digit = false;
    } else {
      return {};
    }
  }
  if (!digit) return {};
  v.push_back(n);
  return v;
}

namespace {

// Host byte order. Every caller has already checked that the four bytes at `at` lie inside `d`.
std::uint32_t u32_at(const std::string& d, size_t at) {
  std::uint32_t v;
  std::memcpy(&v, d.data() + at, 4);
  return v;
}

// The name at `at` in the string table starting at `base` of `d`.
std::string_view cache_string(const std::string& d, size_t base, std::uint32_t at) {
  // An offset outside the data gives an empty view, which never equals a soname. strnlen stops at
  // the end of `d`, so a name without a terminator ends there.
  if (base > d.size() || at >= d.size() - base) return {};
  const char* s = d.data() + base + at;
  return {s, ::strnlen(s, d.size() - base - at)};
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// For example, "sys/gcc" passes, while "sys/" (too short), "sys/a/", "sys/../x", "sys//x" and any
// name with a space fail.
bool folder_name(std::string_view d) {
  if (d.size() < 5 || d.size() > 100 || d.compare(0, 4, "sys/") != 0 || d.back() == '/' ||
      d.find("..") != std::string_view::npos || d.find("//") != std::string_view::npos)
    return false;
  for (const char c : d)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
          c == '.' || c == '_' || c == '-' || c == '+' || c == '/'))
      return false;
  return true;
}

}  // namespace

// kLoader always contains a '/', so the pointer after the last one is the bare file name.
const char* loader_name() { return std::strrchr(kLoader, '/') + 1; }

// For 2.9 against 2.10, 9 < 10, so it is older. For 3.4 against 3.4.1, the numbers agree up to the
// shorter one, and the shorter is older. Equal versions give false, and an empty version is older
// than any non-empty one.
bool older(const Version& a, const Version& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) return a[i] < b[i];
  return a.size() < b.size();
}

Version highest_version(const std::string& path, std::string_view prefix) {
  const File f(path);
  Elf64_Ehdr eh{};
  // Only 64-bit ELF files are read, with the standard section header size and 1 to 4096 sections;
  // this bounds the table read next.
  if (!f.read(&eh, sizeof eh, 0) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
      eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_shentsize != sizeof(Elf64_Shdr) ||
      eh.e_shnum == 0 || eh.e_shnum > 4096)
    return {};
  std::vector<Elf64_Shdr> sh(eh.e_shnum);
  if (!f.read(sh.data(), sh.size() * sizeof(Elf64_Shdr), eh.e_shoff)) return {};
  Version best;
  for (const Elf64_Shdr& s : sh) {
    // sh_link names the string table that holds the version names. A bad link or an oversized
    // section skips just this section.
    if (s.sh_type != SHT_GNU_verdef || s.sh_link >= sh.size() || s.sh_size > kMaxSectionBytes)
      continue;
    const Elf64_Shdr& names = sh[s.sh_link];
    // The section in one read, then the names' offsets: the chain of
    // definitions (sh_info of them) with their first auxiliary entry each.
    std::string defs(s.sh_size, '\0');
    if (!f.read(defs.data(), defs.size(), s.sh_offset)) continue;
    std::vector<std::uint32_t> offsets;
    std::uint64_t at = 0;
    // The walk stops after sh_info definitions, when a further entry would not fit in the section,
    // or when vd_next is 0 at the last one.
    for (unsigned i = 0; i < s.sh_info && at + sizeof(Elf64_Verdef) <= defs.size(); ++i) {
      Elf64_Verdef vd;
      std::memcpy(&vd, defs.data() + at, sizeof vd);
      Elf64_Verdaux aux;
      // The base definition names the file itself rather than a version, so it is skipped.
      if (!(vd.vd_flags & VER_FLG_BASE) && vd.vd_cnt > 0 &&
          at + vd.vd_aux + sizeof aux <= defs.size()) {
        std::memcpy(&aux, defs.data() + at + vd.vd_aux, sizeof aux);
        if (aux.vda_name < names.sh_size) offsets.push_back(aux.vda_name);
      }
      if (vd.vd_next == 0) break;
      at += vd.vd_next;
    }
    if (offsets.empty()) continue;
    // The names lie together in the string table: the stretch from the
    // first to the last, in one read too.
    const auto [lo, hi] = std::minmax_element(offsets.begin(), offsets.end());
    // The read runs from the lowest offset to the highest plus 64 bytes for the last name, clipped
    // to the table's end. For offsets 10 and 40 in a 60-byte table, the length is min(94, 50) =
    // 50.
    const std::uint64_t len = std::min<std::uint64_t>(*hi - *lo + 64, names.sh_size - *lo);
    if (len > kMaxSectionBytes) continue;
    std::string text(len, '\0');
    if (!f.read(text.data(), text.size(), names.sh_offset + *lo)) continue;
    for (const std::uint32_t o : offsets) {
      const char* name = text.data() + (o - *lo);
      const std::string_view v(name, ::strnlen(name, text.size() - (o - *lo)));
      // GLIBC_PRIVATE passes this test for "GLIBC_", but "PRIVATE" parses to empty and is then
      // ignored.
      if (v.size() > prefix.size() && v.compare(0, prefix.size(), prefix) == 0) {
        const Version found = parse_version(v.substr(prefix.size()));
        if (!found.empty() && older(best, found)) best = found;
      }
    }
  }
  return best;
}

std::string from_cache(const std::string& cache, std::string_view soname) {
  const File f(cache);
  if (f.size() < 16 || f.size() > kMaxCacheBytes) return {};
  std::string d(f.size(), '\0');
  if (!f.read(d.data(), d.size(), 0)) return {};

  static constexpr std::string_view kOld = "ld.so-1.7.0";        // 12-byte header + count
  static constexpr std::string_view kNew = "glibc-ld.so.cache1.1";  // 48-byte header
  auto matches = [](std::int32_t flags) {
    return (flags & kCacheTypeMask) == kCacheElfLibc6 && (flags & kCacheArchMask) == kCacheArch;
  };

  size_t new_at = std::string::npos;
  // In the old format, entries start at byte 16, and `end` is where their strings begin; all old
  // keys and values count from there.
  if (d.compare(0, kOld.size(), kOld) == 0) {
    // Old entries (flags, key, value), their strings after them; the new
    // format may follow, 8-aligned, and is preferred when it does.
    const std::uint64_t count = u32_at(d, 12);
    const std::uint64_t end = 16 + count * 12;
    if (end > d.size()) return {};
    // This rounds up to a multiple of 8: an end of 28 gives 32, and an end of 40 stays 40.
    const size_t aligned = static_cast<size_t>((end + 7) & ~std::uint64_t{7});
    if (aligned <= d.size() && d.compare(aligned, kNew.size(), kNew) == 0) {
      new_at = aligned;
    } else {
      for (std::uint64_t i = 0; i < count; ++i) {
        const size_t e = static_cast<size_t>(16 + i * 12);
        std::int32_t flags;
        std::memcpy(&flags, d.data() + e, 4);
        if (matches(flags) && cache_string(d, end, u32_at(d, e + 4)) == soname)
          return std::string(cache_string(d, end, u32_at(d, e + 8)));
      }
      return {};
    }
  } else if (d.compare(0, kNew.size(), kNew) == 0) {
    new_at = 0;
  } else {
    return {};
  }
  // New entries (flags, key, value, unused, hwcap), 24 bytes each after the
  // header; their strings count from the header's start.
  if (new_at + 48 > d.size()) return {};
  const std::uint64_t count = u32_at(d, new_at + 20);
  // The count must fit in the bytes after the header. Dividing the room by 24, rather than
  // multiplying the count, keeps the check from overflowing.
  if (count > (d.size() - new_at - 48) / 24) return {};
  for (std::uint64_t i = 0; i < count; ++i) {
    const size_t e = static_cast<size_t>(new_at + 48 + i * 24);
    std::int32_t flags;
    std::memcpy(&flags, d.data() + e, 4);
    if (matches(flags) && cache_string(d, new_at, u32_at(d, e + 4)) == soname)
      return std::string(cache_string(d, new_at, u32_at(d, e + 8)));
  }
  return {};
}

std::string desktop_library(std::string_view soname, const std::string& root) {
  const std::string name(soname);
  const std::string cached = from_cache(root + "/etc/ld.so.cache", soname);
  // Only an absolute path from the cache is used, and only when `root` plus that path is a regular
  // file; otherwise the folder search follows.
  if (!cached.empty() && cached[0] == '/' && exists(root + cached)) return root + cached;
  std::vector<std::string> dirs;
  // The folder the loader really lives in keeps the C library beside it on
  // every distribution (/lib/x86_64-linux-gnu, /usr/lib64, /usr/lib).
  char real[PATH_MAX];
  // The real loader path is resolved only for the desktop itself, since with a `root` it would
  // name this machine's loader rather than the root's.
  if (root.empty() && ::realpath(kLoader, real)) {
    std::string dir(real);
    dir.erase(dir.rfind('/'));
    dirs.push_back(dir);
  }
  for (const char* base : {"/lib/", "/usr/lib/"}) dirs.push_back(base + std::string(kMultiarch));
  for (const char* dir : {"/lib64", "/usr/lib64", "/usr/lib", "/lib"}) dirs.push_back(dir);
  // The folders are tried in the order they were added, and the first regular file found wins.
  for (const std::string& dir : dirs)
    if (exists(root + dir + "/" + name)) return root + dir + "/" + name;
  return {};
}

Version file_version(const std::string& path, std::string_view soname) {
  char real[PATH_MAX];
  if (!::realpath(path.c_str(), real)) return {};
  std::string_view name(real);
  // name is the last component of the resolved path. It must start with the soname, then a dot,
  // then at least one more character. A file that resolves to the soname itself therefore gives
  // empty.
  name.remove_prefix(name.rfind('/') + 1);
  if (name.size() <= soname.size() + 1 || name.compare(0, soname.size(), soname) != 0 ||
      name[soname.size()] != '.')
    return {};
  // The version is read after the first ".so.": libfreetype.so.6.18.3 gives "6.18.3".
  const size_t so = name.find(".so.");
  return so == std::string_view::npos ? Version{} : parse_version(name.substr(so + 4));
}

std::vector<Substitute> parse_substitutes(std::string_view text) {
  std::vector<Substitute> list;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    std::vector<std::string_view> f;
    // Fields are split on single spaces, and a leading space is dropped rather than kept as an
    // empty field, so runs of spaces count as one.
    while (!line.empty()) {
      const size_t sp = line.find(' ');
      if (sp != 0) f.push_back(line.substr(0, sp));
      line.remove_prefix(sp == std::string_view::npos ? line.size() : sp + 1);
    }
    // The soname may not contain '/', and the folder must pass folder_name. A line with another
    // number of fields is skipped.
    if (f.size() != 4 || f[0].find('/') != std::string_view::npos || !folder_name(f[1]))
      continue;
    Substitute s{std::string(f[0]), std::string(f[1]), f[2] == "-" ? "" : std::string(f[2]),
                 parse_version(f[3])};
    // A line whose version does not parse is left out.
    if (!s.version.empty()) list.push_back(std::move(s));
  }
  return list;
}

bool desktop_older(const Substitute& carried, const std::string& root) {
  const std::string theirs = desktop_library(carried.soname, root);
  // If the desktop has no copy, the carried one is needed. If the desktop's version cannot be
  // read, v is empty and the desktop keeps its own.
  if (theirs.empty()) return true;
  const Version v = carried.prefix.empty() ? file_version(theirs, carried.soname)
                                           : highest_version(theirs, carried.prefix);
  return !v.empty() && older(v, carried.version);
}

}  // namespace system_libs
