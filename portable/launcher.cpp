// The portable stub: a small static program that carries a viewer and the
// libraries it needs (its runtime) compressed in its own file, places them in
// a per-user cache on first start, checks them on every start and runs the
// viewer from there, handing it the file that carries the show's package.
//
// The runtime lives in the ELF section ".tormelin_runtime" (see bundle.py
// for its layout), read from the file through a descriptor, never from
// memory, so that a cut-off file is noticed rather than faulted on.
//
// Where the runtime goes, in this order: $XDG_CACHE_HOME/tormelin (or
// ~/.cache/tormelin), else the user's temporary directory ($TMPDIR, else
// $XDG_RUNTIME_DIR, else /tmp/tormelin-<uid>) under tormelin-runtime-<uid>.
// Such a folder is used only where no other user can change it or any folder
// above it: it is opened one folder at a time from /, every folder on the way
// belongs to root or the user and, when others may write in it, is sticky
// and root's (as /tmp is); the folder itself is a real directory of the
// user's with mode 0700 on a file system that may run programs. Inside it,
// <id>/ is one runtime; it is written under a temporary name (.part-<id>-
// <pid>-<rnd>, locked while it is written) and renamed when complete, so that
// starts at the same time each see either nothing or a whole runtime.
//
// The viewer is started through the checked folder's descriptor, kept open
// across the start (/proc/self/fd/<n>/bin/<viewer>), and so are its
// libraries, plugins and SoundFont: no path is looked up again once the
// folder has been checked. What the viewer gets: TORMELIN_CARRIER_FD, an
// open read-only descriptor of this program's own file (with the package),
// TORMELIN_RUNTIME, LD_LIBRARY_PATH and QT_PLUGIN_PATH into the runtime,
// QT_QPA_PLATFORM=xcb (the one platform carried), and this program's
// arguments unchanged.
//
// The runtime also carries the build's C library, C++ runtime and a few more
// of the desktop's libraries (listed in sys/choices); each is used only where
// the desktop's own is older or missing (system_libs.h). With the carried C
// library the viewer is started through the carried dynamic loader, which is
// told the library folders itself (--library-path), so that the whole
// process uses the carried C library while the desktop's X, GL, font and
// sound libraries still load; LD_LIBRARY_PATH is then left as the user had
// it.
#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "program_field.h"
#include "runtime_blob.h"
#include "system_libs.h"
#include "version_mark.h"

// Which program of the runtime this file starts (program_field.h): the tag,
// then the name, written into each copy of the launcher after the build and
// by the Werkstatt into the viewers it makes from its own file.
extern "C" {
__attribute__((used)) volatile char tormelin_program_field[portable::kProgramFieldSize] =
    "TORMELIN-PROGRAM:";
}

extern char** environ;

namespace {

// The same in every copy: the Werkstatt makes viewers from its own file.
TORMELIN_VERSION_MARK("Tormelin");
constexpr const char* kStampName = "stamp";
constexpr const char* kChoicesName = "sys/choices";  // see system_libs::parse_substitutes
constexpr size_t kMaxStampBytes = 1 << 20;
// A half-made runtime older than this is left over even when the process
// named in it still runs (its number may have been given to another since).
constexpr time_t kStaleSeconds = 600;
constexpr int kMaxLinks = 40;  // links followed on the way to one folder
// A runtime of another build that no start has used for this long goes when
// a new one is made (every start marks its runtime as used).
constexpr time_t kUnusedSeconds = 30 * 24 * 3600;

const char* g_name = "Tormelin";  // for messages: the file's own name
volatile sig_atomic_t g_stop = 0;  // SIGINT, SIGTERM or SIGHUP came while unpacking

[[noreturn]] void fail(const char* text, const char* detail = nullptr) {
  if (detail)
    dprintf(2, "%s: %s (%s)\n", g_name, text, detail);
  else
    dprintf(2, "%s: %s\n", g_name, text);
  _exit(1);
}

[[noreturn]] void damaged(const char* detail) {
  fail("Die Datei ist beschädigt oder unvollständig und kann nicht gestartet werden.", detail);
}

// "bin/<program>" from the program field; empty when it names none of ours.
std::string viewer_path() {
  const size_t tag = std::strlen(portable::kProgramTagHead) + std::strlen(portable::kProgramTagTail);
  std::string name;
  for (size_t i = tag; i < portable::kProgramFieldSize && tormelin_program_field[i] != '\0'; ++i)
    name += tormelin_program_field[i];
  for (const char* known : {portable::kWideViewer, portable::kTallViewer, portable::kWerkstatt})
    if (name == known) return "bin/" + name;
  return {};
}

// A fault while reading our own mapped image (a file cut off inside the
// program part) ends with the same message instead of a crash.
void on_fault(int) {
  static const char msg[] = ": Die Datei ist beschädigt oder unvollständig.\n";
  const size_t n = std::strlen(g_name);
  ssize_t ignored = ::write(2, g_name, n);
  ignored = ::write(2, msg, sizeof msg - 1);
  (void)ignored;
  _exit(1);
}

bool read_at(int fd, void* buf, size_t n, std::uint64_t off) {
  auto* p = static_cast<char*>(buf);
  while (n > 0) {
    const ssize_t r = ::pread(fd, p, n, static_cast<off_t>(off));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
    off += static_cast<std::uint64_t>(r);
  }
  return true;
}

bool write_all(int fd, const void* buf, size_t n) {
  const auto* p = static_cast<const char*>(buf);
  while (n > 0) {
    const ssize_t r = ::write(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

// ---- the runtime section of our own file ----

struct Section {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

bool fits(std::uint64_t off, std::uint64_t len, std::uint64_t file_size) {
  return off <= file_size && len <= file_size - off;
}

Section find_section(int fd, std::uint64_t file_size) {
  Elf64_Ehdr eh{};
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
  if (names.sh_size > (1 << 20) || !fits(names.sh_offset, names.sh_size, file_size))
    damaged("Abschnittsnamen");
  std::string strtab(names.sh_size, '\0');
  if (!read_at(fd, strtab.data(), strtab.size(), names.sh_offset)) damaged("Abschnittsnamen");
  for (const Elf64_Shdr& s : sh) {
    if (s.sh_name >= strtab.size()) continue;
    if (std::strcmp(strtab.c_str() + s.sh_name, runtime_blob::kSectionName) != 0) continue;
    if (!fits(s.sh_offset, s.sh_size, file_size)) damaged("Laufzeit abgeschnitten");
    return {s.sh_offset, s.sh_size};
  }
  damaged("Laufzeit fehlt");
}

// True when nothing follows the program's own ELF parts (headers, sections
// and their table) in the file: no package is appended.
bool nothing_appended(int fd, std::uint64_t file_size) {
  Elf64_Ehdr eh{};
  if (!read_at(fd, &eh, sizeof eh, 0) || eh.e_shentsize != sizeof(Elf64_Shdr) ||
      eh.e_shnum == 0 || eh.e_shnum > 4096)
    return false;
  std::uint64_t end = eh.e_shoff + std::uint64_t{eh.e_shnum} * sizeof(Elf64_Shdr);
  end = std::max<std::uint64_t>(end, eh.e_phoff + std::uint64_t{eh.e_phnum} * eh.e_phentsize);
  std::vector<Elf64_Shdr> sh(eh.e_shnum);
  if (!read_at(fd, sh.data(), sh.size() * sizeof(Elf64_Shdr), eh.e_shoff)) return false;
  for (const Elf64_Shdr& s : sh)
    if (s.sh_type != SHT_NOBITS) end = std::max<std::uint64_t>(end, s.sh_offset + s.sh_size);
  return end == file_size;
}

struct Blob {
  std::uint64_t frame_offset = 0;
  std::uint64_t frame_size = 0;
  std::uint64_t archive_size = 0;
  std::string id;  // 32 hex digits
};

Blob read_blob(int fd, std::uint64_t file_size) {
  const Section s = find_section(fd, file_size);
  runtime_blob::Header h{};
  if (s.size < sizeof h || !read_at(fd, &h, sizeof h, s.offset)) damaged("Laufzeitkopf");
  if (std::memcmp(h.magic, runtime_blob::kMagic, sizeof h.magic) != 0)
    damaged("Laufzeitkennung");
  if (h.frame_size != s.size - sizeof h) damaged("Laufzeitlänge");
  Blob b;
  b.frame_offset = s.offset + sizeof h;
  b.frame_size = h.frame_size;
  b.archive_size = h.archive_size;
  static const char hex[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    b.id += hex[h.id[i] >> 4];
    b.id += hex[h.id[i] & 15];
  }
  return b;
}

// ---- folders ----

// Why a file operation failed, as the messages say it.
const char* cause(int err) {
  switch (err) {
    case ENOENT: return "nicht vorhanden";
    case ENOTDIR: return "kein Ordner";
    case ENOSPC:
    case EDQUOT: return "voll";
    case EACCES:
    case EPERM: return "kein Zugriff";
    case EROFS: return "nur lesbar";
    default: return std::strerror(err);
  }
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

bool absolute(const std::string& p) { return !p.empty() && p[0] == '/'; }

// Why another user could change the folder `st`, or nullptr when only root
// and the user can: it belongs to one of them and, when others may write in
// it, it is sticky and root's (as /tmp is).
const char* foreign(const struct stat& st) {
  if (!S_ISDIR(st.st_mode)) return "kein Ordner";
  if (st.st_uid != 0 && st.st_uid != ::getuid()) return "gehört einem anderen Benutzer";
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !((st.st_mode & S_ISVTX) && st.st_uid == 0))
    return "für andere beschreibbar";
  return nullptr;
}

// Pushes the parts of `path` onto `todo`, the first part last.
void push_parts(std::vector<std::string>& todo, const std::string& path) {
  std::vector<std::string> parts;
  for (size_t i = 0; i < path.size();) {
    const size_t end = std::min(path.find('/', i), path.size());
    if (end > i && path.compare(i, end - i, ".") != 0) parts.push_back(path.substr(i, end - i));
    i = end + 1;
  }
  todo.insert(todo.end(), parts.rbegin(), parts.rend());
}

// Opens the folder `path` one folder at a time from /, making missing ones
// (mode 0700) when `create` is set. Every folder on the way is checked
// (foreign()) as it is opened, and a link is followed only when it belongs
// to root or the user, so that what is opened is what was checked and no
// other user can swap any part of it. -1 with `why` set otherwise.
int open_trusted(const std::string& path, bool create, std::string& why) {
  if (!absolute(path)) {
    why = path + ": kein absoluter Pfad";
    return -1;
  }
  std::vector<std::string> todo;
  push_parts(todo, path);
  std::vector<int> chain;  // the open folders from / down
  std::vector<size_t> shown_len;  // `shown`'s length at each of them
  std::string shown;              // the path walked so far, for messages
  const auto refuse = [&](const std::string& text) {
    why = (shown.empty() ? "/" : shown) + ": " + text;
    for (int fd : chain) ::close(fd);
    return -1;
  };
  const auto enter = [&](int fd) -> const char* {
    struct stat st {};
    if (fd < 0) return cause(errno);
    chain.push_back(fd);
    shown_len.push_back(shown.size());
    if (::fstat(fd, &st) != 0) return cause(errno);
    return foreign(st);
  };
  if (const char* bad = enter(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC))) return refuse(bad);
  int links = 0;
  while (!todo.empty()) {
    const std::string name = todo.back();
    todo.pop_back();
    if (name == "..") {
      if (chain.size() > 1) {
        ::close(chain.back());
        chain.pop_back();
        shown_len.pop_back();
        shown.resize(shown_len.back());
      }
      continue;
    }
    const int dir = chain.back();
    shown += "/" + name;
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT || !create) return refuse(cause(errno));
      if (::mkdirat(dir, name.c_str(), 0700) != 0 && errno != EEXIST)
        return refuse(cause(errno));
      if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return refuse(cause(errno));
    }
    if (S_ISLNK(st.st_mode)) {
      if (st.st_uid != 0 && st.st_uid != ::getuid())
        return refuse("Verknüpfung eines anderen Benutzers");
      char target[4096];
      const ssize_t n = ::readlinkat(dir, name.c_str(), target, sizeof target);
      if (n <= 0 || n == sizeof target || ++links > kMaxLinks)
        return refuse("Verknüpfung nicht lesbar");
      const std::string to(target, static_cast<size_t>(n));
      shown.resize(shown_len.back());
      if (to[0] == '/') {  // from / again
        for (size_t i = 1; i < chain.size(); ++i) ::close(chain[i]);
        chain.resize(1);
        shown_len.resize(1);
        shown.clear();
      }
      push_parts(todo, to);
      continue;
    }
    const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (const char* bad = enter(fd)) return refuse(bad);
  }
  const int fd = chain.back();
  chain.pop_back();
  for (int c : chain) ::close(c);
  return fd;
}

// Opens `path` (see open_trusted) as a folder of the user's own: owned by
// the user, mode 0700, on a file system that may run programs.
int own_folder(const std::string& path, bool create, std::string& why) {
  const int fd = open_trusted(path, create, why);
  if (fd < 0) return -1;
  struct stat st {};
  struct statvfs vfs {};
  const char* bad = nullptr;
  if (::fstat(fd, &st) != 0 || ::fstatvfs(fd, &vfs) != 0) bad = cause(errno);
  else if (st.st_uid != ::getuid()) bad = "gehört einem anderen Benutzer";
  else if ((st.st_mode & 07777) != 0700) bad = "nicht nur für den Benutzer (Modus 0700)";
  else if (vfs.f_flag & ST_NOEXEC) bad = "erlaubt keine Programme (noexec)";
  if (!bad) return fd;
  why = path + ": " + bad;
  ::close(fd);
  return -1;
}

// The user's own temporary directory: $TMPDIR, else $XDG_RUNTIME_DIR when it
// is the user's own, else /tmp/tormelin-<uid>. Empty (with `why`) when none.
std::string user_temp_dir(std::string& why) {
  const std::string tmpdir = env("TMPDIR");
  if (absolute(tmpdir)) return tmpdir;
  const std::string run = env("XDG_RUNTIME_DIR");
  if (absolute(run)) {
    const int fd = own_folder(run, false, why);
    if (fd >= 0) {
      ::close(fd);
      return run;
    }
  }
  const std::string mine = "/tmp/tormelin-" + std::to_string(::getuid());
  const int fd = own_folder(mine, true, why);
  if (fd < 0) return "";
  ::close(fd);
  return mine;
}

// Where the runtime goes: first the cache, then the temporary directory
// (only looked for, and perhaps made, when the cache cannot be used).
std::string candidate_root(int which, std::string& why) {
  if (which == 0) {
    const std::string xdg = env("XDG_CACHE_HOME"), home = env("HOME");
    if (absolute(xdg)) return xdg + "/tormelin";
    if (absolute(home)) return home + "/.cache/tormelin";
    why = "kein Zwischenspeicher (HOME fehlt)";
    return "";
  }
  const std::string tmp = user_temp_dir(why);
  return tmp.empty() ? "" : tmp + "/tormelin-runtime-" + std::to_string(::getuid());
}

// Removes the folder `name` in `dirfd` with everything in it; links are
// removed, never followed.
void remove_tree(int dirfd, const char* name) {
  const int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    if (DIR* d = ::fdopendir(fd)) {
      std::vector<std::string> entries;
      while (dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
          entries.emplace_back(e->d_name);
      for (const std::string& e : entries)
        if (::unlinkat(::dirfd(d), e.c_str(), 0) != 0 && errno == EISDIR)
          remove_tree(::dirfd(d), e.c_str());
      ::closedir(d);
    } else {
      ::close(fd);
    }
  }
  ::unlinkat(dirfd, name, AT_REMOVEDIR);
}

// The names of the entries of rootfd that `pick` chooses by name and status
// (not following links), read before anything is removed.
template <class Pick>
std::vector<std::string> entries_where(int rootfd, Pick pick) {
  std::vector<std::string> names;
  // A descriptor of its own: a duplicate would share the read position.
  const int fd = ::openat(rootfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = fd >= 0 ? ::fdopendir(fd) : nullptr;
  if (!d) return names;
  while (dirent* e = ::readdir(d)) {
    struct stat st {};
    if (::fstatat(rootfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && pick(e->d_name, st))
      names.emplace_back(e->d_name);
  }
  ::closedir(d);
  return names;
}

// The process that made the half-made folder `name` (.part-...-<pid>-<rnd>).
pid_t maker(const std::string& name) {
  const size_t last = name.rfind('-');
  const size_t before = last == std::string::npos || last == 0 ? std::string::npos
                                                                 : name.rfind('-', last - 1);
  if (before == std::string::npos) return 0;
  const std::string digits = name.substr(before + 1, last - before - 1);
  if (digits.empty() || digits.size() > 9 ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  return static_cast<pid_t>(std::atol(digits.c_str()));
}

// Half-made runtimes whose maker is gone. A maker holds a lock on its folder
// while it works; an unlocked folder goes when the process named in it has
// ended, or when it is older than kStaleSeconds (that number may be another
// process's by now). A folder whose lock cannot be tried goes only by age.
void remove_leftovers(int rootfd) {
  const time_t now = ::time(nullptr);
  const auto parts = entries_where(rootfd, [](const char* name, const struct stat& st) {
    return std::strncmp(name, ".part-", 6) == 0 && S_ISDIR(st.st_mode);
  });
  for (const std::string& p : parts) {
    const int fd = ::openat(rootfd, p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd < 0) continue;
    if (::fstat(fd, &st) == 0) {
      const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
      const bool busy = locked && errno == EWOULDBLOCK;
      const pid_t pid = maker(p);
      const bool ended = pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
      const bool old = now - st.st_mtime > kStaleSeconds;
      if (!busy && (old || (!locked && ended))) remove_tree(rootfd, p.c_str());
    }
    ::close(fd);
  }
}

bool runtime_name(const char* name) {
  if (std::strlen(name) != 32) return false;
  for (const char* c = name; *c; ++c)
    if (!std::isxdigit(static_cast<unsigned char>(*c)) || std::isupper(static_cast<unsigned char>(*c)))
      return false;
  return true;
}

// Runtimes of other builds that no start has used for a long time.
void remove_unused(int rootfd, const std::string& keep) {
  const time_t now = ::time(nullptr);
  const auto unused = entries_where(rootfd, [&](const char* name, const struct stat& st) {
    return runtime_name(name) && keep != name && S_ISDIR(st.st_mode) &&
           now - st.st_mtime > kUnusedSeconds;
  });
  for (const std::string& u : unused) {
    const std::string aside = ".part-unused-" + u + "-" + std::to_string(::getpid()) + "-0";
    if (::renameat(rootfd, u.c_str(), rootfd, aside.c_str()) == 0) remove_tree(rootfd, aside.c_str());
  }
}

// ---- the stamp: what every file of a runtime looked like when it was made ----

// One line per file and folder: path, inode, size, change time. The change
// time moves with every write, mode change or rename, and no user can set it
// back, so a runtime whose stamp still matches is the one that was checked
// while it was unpacked.
bool stamp_line(int rt, const std::string& path, std::string& out) {
  struct stat st {};
  if (::fstatat(rt, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (st.st_uid != ::getuid() || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) return false;
  char buf[160];
  std::snprintf(buf, sizeof buf, " %llu %llu %o %lld.%09ld\n",
                static_cast<unsigned long long>(st.st_ino),
                static_cast<unsigned long long>(st.st_size), st.st_mode,
                static_cast<long long>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec);
  out += path;
  out += buf;
  return true;
}

std::string read_small(int dirfd, const char* name) {
  const int fd = ::openat(dirfd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat st {};
  std::string s;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
      static_cast<size_t>(st.st_size) <= kMaxStampBytes) {
    s.resize(static_cast<size_t>(st.st_size));
    if (!read_at(fd, s.data(), s.size(), 0)) s.clear();
  }
  ::close(fd);
  return s;
}

// True when the runtime folder `rt` is whole and unchanged since it was made.
bool runtime_checks_out(int rt, const std::string& id) {
  const std::string stamp = read_small(rt, kStampName);
  const std::string head = "tormelin-runtime " + id + "\n";
  if (stamp.compare(0, head.size(), head) != 0) return false;
  bool has_viewer = false;
  size_t pos = head.size();
  while (pos < stamp.size()) {
    const size_t end = stamp.find('\n', pos);
    if (end == std::string::npos) return false;
    const std::string line = stamp.substr(pos, end + 1 - pos);
    const std::string path = line.substr(0, line.find(' '));
    std::string now;
    if (!stamp_line(rt, path, now) || now != line) return false;
    has_viewer = has_viewer || path == viewer_path();
    pos = end + 1;
  }
  return has_viewer;
}

// ---- unpacking ----

bool safe_path(const std::string& p) {
  if (p.empty() || p.size() > 200 || p[0] == '/' || p.back() == '/') return false;
  for (char c : p)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-' ||
          c == '+' || c == '/'))
      return false;
  return p.find("..") == std::string::npos && p.find("//") == std::string::npos;
}

// Reads the archive out of the zstd frame and writes its files into `dir`.
class Unpacker {
 public:
  Unpacker(int dir) : dir_(dir) {}
  ~Unpacker() {
    if (out_ >= 0) ::close(out_);
  }

  // Feeds archive bytes; false on a malformed archive or a failed write.
  bool feed(const char* p, size_t n) {
    while (n > 0) {
      if (done_) return false;  // bytes after the end
      if (left_ > 0) {          // file contents
        const size_t k = n < left_ ? n : static_cast<size_t>(left_);
        if (!write_all(out_, p, k)) return false;
        p += k;
        n -= k;
        left_ -= k;
        if (left_ == 0 && !finish_file()) return false;
        continue;
      }
      const size_t want = need();
      const size_t k = want - head_.size() < n ? want - head_.size() : n;
      head_.append(p, k);
      p += k;
      n -= k;
      if (head_.size() == want && !header_step()) return false;
    }
    return true;
  }
  bool complete() const { return done_ && left_ == 0 && out_ < 0; }
  const std::vector<std::string>& paths() const { return paths_; }

 private:
  std::uint32_t u32(size_t at) const {
    std::uint32_t v;
    std::memcpy(&v, head_.data() + at, 4);
    return v;
  }
  // Bytes of the entry header read so far that the next step needs.
  size_t need() const { return path_len_ == kNoLen ? 4 : 4 + path_len_ + 12; }

  bool header_step() {
    if (path_len_ == kNoLen) {
      path_len_ = u32(0);
      if (path_len_ == 0) {
        done_ = true;
        return true;
      }
      return path_len_ <= 200;
    }
    const std::string path = head_.substr(4, path_len_);
    std::uint32_t mode = u32(4 + path_len_);
    std::uint64_t size;
    std::memcpy(&size, head_.data() + 4 + path_len_ + 4, 8);
    head_.clear();
    path_len_ = kNoLen;
    if (!safe_path(path) || (mode & ~0700u) != 0) return false;
    for (size_t i = path.find('/'); i != std::string::npos; i = path.find('/', i + 1)) {
      const std::string parent = path.substr(0, i);
      if (::mkdirat(dir_, parent.c_str(), 0700) == 0) paths_.push_back(parent);
      else if (errno != EEXIST) return false;
    }
    out_ = ::openat(dir_, path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0600);
    if (out_ < 0 || ::fchmod(out_, mode) != 0) return false;
    paths_.push_back(path);
    left_ = size;
    return size > 0 || finish_file();
  }

  bool finish_file() {
    const bool ok = ::close(out_) == 0;
    out_ = -1;
    return ok;
  }

  static constexpr std::uint32_t kNoLen = ~0u;
  int dir_;
  int out_ = -1;
  std::string head_;
  std::uint32_t path_len_ = kNoLen;
  std::uint64_t left_ = 0;
  bool done_ = false;
  std::vector<std::string> paths_;
};

enum class Unpack { Ok, Damaged, WriteFailed, Stopped };

// Unpacks the runtime into `dir`; `error` is the errno of a failed write.
Unpack unpack(int carrier, const Blob& blob, int dir, std::string& stamp, int& error) {
  ZSTD_DStream* z = ZSTD_createDStream();
  error = ENOMEM;
  if (!z) return Unpack::WriteFailed;
  error = 0;
  ZSTD_DCtx_setParameter(z, ZSTD_d_windowLogMax, 27);
  std::vector<char> in(1 << 20), out(ZSTD_DStreamOutSize() * 4);
  Unpacker files(dir);
  Unpack result = Unpack::Ok;
  std::uint64_t pos = 0, produced = 0;
  size_t last = 1;
  while (pos < blob.frame_size && result == Unpack::Ok) {
    if (g_stop) {
      result = Unpack::Stopped;
      break;
    }
    const size_t n = static_cast<size_t>(std::min<std::uint64_t>(in.size(), blob.frame_size - pos));
    if (!read_at(carrier, in.data(), n, blob.frame_offset + pos)) {
      result = Unpack::Damaged;
      break;
    }
    pos += n;
    ZSTD_inBuffer ib{in.data(), n, 0};
    while (ib.pos < ib.size && result == Unpack::Ok) {
      ZSTD_outBuffer ob{out.data(), out.size(), 0};
      last = ZSTD_decompressStream(z, &ob, &ib);
      if (ZSTD_isError(last)) {
        result = Unpack::Damaged;
        break;
      }
      produced += ob.pos;
      if (produced > blob.archive_size) result = Unpack::Damaged;
      else if (!files.feed(out.data(), ob.pos)) {
        error = errno;
        result = errno == ENOSPC || errno == EDQUOT || errno == EROFS || errno == EACCES
                     ? Unpack::WriteFailed
                     : Unpack::Damaged;
      }
    }
  }
  // The frame's checksum is verified by its last block: `last` is 0 only
  // when the frame ended and checked out.
  if (result == Unpack::Ok &&
      (last != 0 || produced != blob.archive_size || !files.complete()))
    result = Unpack::Damaged;
  ZSTD_freeDStream(z);
  if (result != Unpack::Ok) return result;
  stamp = "tormelin-runtime " + blob.id + "\n";
  for (const std::string& p : files.paths())
    if (!stamp_line(dir, p, stamp)) {
      error = errno;
      return Unpack::WriteFailed;
    }
  return Unpack::Ok;
}

// Unpacks a fresh runtime under a temporary name and renames it to `id`.
// Returns the runtime's folder, or -1 with `why` set (and `damaged_blob`
// when the stub itself is at fault). The half-made folder is locked while
// it is written (see remove_leftovers) and removed when anything fails or a
// stop signal comes.
int make_runtime(int root, int carrier, const Blob& blob, bool& damaged_blob, std::string& why) {
  unsigned rnd = 0;
  if (::getrandom(&rnd, sizeof rnd, 0) != sizeof rnd) rnd = static_cast<unsigned>(::time(nullptr));
  char part[96];
  std::snprintf(part, sizeof part, ".part-%s-%d-%08x", blob.id.c_str(), ::getpid(), rnd);
  if (::mkdirat(root, part, 0700) != 0) {
    why = cause(errno);
    return -1;
  }
  const int dir = ::openat(root, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir >= 0) {
    ::flock(dir, LOCK_EX | LOCK_NB);
    ::fchmod(dir, 0700);  // whatever the umask
  }
  std::string stamp;
  int error = dir >= 0 ? 0 : errno;
  const Unpack u = dir >= 0 ? unpack(carrier, blob, dir, stamp, error) : Unpack::WriteFailed;
  bool ok = u == Unpack::Ok;
  if (ok) {
    const int sf = ::openat(dir, kStampName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            0600);
    ok = sf >= 0 && write_all(sf, stamp.data(), stamp.size());
    if (!ok) error = errno;
    if (sf >= 0 && ::close(sf) != 0 && ok) {
      ok = false;
      error = errno;
    }
  }
  damaged_blob = u == Unpack::Damaged;
  if (!ok || g_stop) {
    remove_tree(root, part);
    if (dir >= 0) ::close(dir);
    why = u == Unpack::Damaged ? "Laufzeit fehlerhaft" : cause(error ? error : EIO);
    return -1;
  }
  if (::renameat(root, part, root, blob.id.c_str()) != 0) {
    // Another start was quicker: use its runtime, ours goes.
    remove_tree(root, part);
  }
  ::close(dir);
  remove_unused(root, blob.id);
  const int rt = ::openat(root, blob.id.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (rt >= 0 && runtime_checks_out(rt, blob.id)) return rt;
  if (rt >= 0) ::close(rt);
  why = "Laufzeit nach dem Auspacken verändert";
  return -1;
}

// A runtime in `root` that checks out, made when missing or spoilt; -1 with
// `why` set when none can be had. Leftovers of starts that died go first,
// whether a runtime is made or not.
int runtime_in(int root, int carrier, const Blob& blob, bool& damaged_blob, std::string& why) {
  remove_leftovers(root);
  const int rt = ::openat(root, blob.id.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (rt >= 0) {
    struct stat st {};
    if (::fstat(rt, &st) == 0 && st.st_uid == ::getuid() && (st.st_mode & 07777) == 0700 &&
        runtime_checks_out(rt, blob.id)) {
      ::futimens(rt, nullptr);  // used now
      return rt;
    }
    ::close(rt);
  }
  // A spoilt runtime (or anything else under its name) is moved aside and
  // removed; a link there is removed, not followed.
  char aside[96];
  std::snprintf(aside, sizeof aside, ".part-old-%s-%d-0", blob.id.c_str(), ::getpid());
  if (::renameat(root, blob.id.c_str(), root, aside) == 0) remove_tree(root, aside);
  return make_runtime(root, carrier, blob, damaged_blob, why);
}

// ---- running the viewer ----

// How the viewer is started: its program, environment and arguments. The
// runtime is reached only through `runtime`, the checked folder's descriptor,
// which stays open in the viewer (/proc/self/fd/<runtime>/...).
struct ViewerStart {
  std::string program;
  std::vector<std::string> env;
  std::vector<std::string> args;
};

ViewerStart viewer_start(int runtime, int carrier, int argc, char** argv) {
  const std::string rt = "/proc/self/fd/" + std::to_string(runtime);
  // The carried copies of desktop libraries that this desktop needs.
  std::string own_libc, own_libs;
  for (const system_libs::Substitute& c :
       system_libs::parse_substitutes(read_small(runtime, kChoicesName))) {
    if (!system_libs::desktop_older(c)) continue;
    if (c.soname == "libc.so.6")
      own_libc = rt + "/" + c.dir;
    else
      own_libs += ":" + rt + "/" + c.dir;
  }
  ViewerStart s;
  s.program = rt + "/" + viewer_path();
  const std::string old_ld = env("LD_LIBRARY_PATH");
  const std::string qpa = env("QT_QPA_PLATFORM");
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    const std::string key = v.substr(0, v.find('='));
    if (key == "LD_LIBRARY_PATH" || key == "QT_PLUGIN_PATH" || key == "QT_QPA_PLATFORM" ||
        key == "QT_QPA_PLATFORM_PLUGIN_PATH" || key == "TORMELIN_CARRIER_FD" ||
        key == "TORMELIN_RUNTIME")
      continue;
    s.env.push_back(v);
  }
  const std::string lib_path = rt + "/lib" + own_libs + (old_ld.empty() ? "" : ":" + old_ld);
  if (own_libc.empty())
    s.env.push_back("LD_LIBRARY_PATH=" + lib_path);
  else if (!old_ld.empty())
    s.env.push_back("LD_LIBRARY_PATH=" + old_ld);
  s.env.push_back("QT_PLUGIN_PATH=" + rt + "/plugins");
  s.env.push_back("QT_QPA_PLATFORM=" + (qpa.rfind("xcb", 0) == 0 ? qpa : std::string("xcb")));
  s.env.push_back("TORMELIN_CARRIER_FD=" + std::to_string(carrier));
  s.env.push_back("TORMELIN_RUNTIME=" + rt);
  if (own_libc.empty()) {
    for (int i = 0; i < argc; ++i) s.args.push_back(argv[i]);
    return s;
  }
  // The carried loader runs the viewer with our arguments, our name as its
  // argv[0].
  const std::string name = argc > 0 && argv[0] ? argv[0] : g_name;
  s.args = {name, "--library-path", own_libc + ":" + lib_path, "--argv0", name, s.program};
  for (int i = 1; i < argc; ++i) s.args.push_back(argv[i]);
  s.program = rt + "/bin/" + system_libs::loader_name();
  return s;
}

[[noreturn]] void exec_start(ViewerStart& s) {
  std::vector<char*> envp, args;
  for (std::string& v : s.env) envp.push_back(v.data());
  for (std::string& a : s.args) args.push_back(a.data());
  envp.push_back(nullptr);
  args.push_back(nullptr);
  ::execve(s.program.c_str(), args.data(), envp.data());
  fail("Das Programm kann nicht gestartet werden.", std::strerror(errno));
}

void on_stop(int sig) { g_stop = sig; }

}  // namespace

int main(int argc, char** argv) {
  struct sigaction sa {};
  sa.sa_handler = on_fault;
  ::sigaction(SIGBUS, &sa, nullptr);
  ::sigaction(SIGSEGV, &sa, nullptr);
  if (argc > 0 && argv[0] && *argv[0]) {
    const char* slash = std::strrchr(argv[0], '/');
    g_name = slash ? slash + 1 : argv[0];
  }

  // Our own file, kept open for the viewer (no close-on-exec), above the
  // standard descriptors.
  const int opened = ::open("/proc/self/exe", O_RDONLY);
  if (opened < 0) fail("Die eigene Datei kann nicht gelesen werden.", std::strerror(errno));
  const int carrier = ::fcntl(opened, F_DUPFD, 3);
  ::close(opened);
  struct stat st {};
  if (carrier < 0 || ::fstat(carrier, &st) != 0 || !S_ISREG(st.st_mode))
    fail("Die eigene Datei kann nicht gelesen werden.");
  const Blob blob = read_blob(carrier, static_cast<std::uint64_t>(st.st_size));
  if (viewer_path().empty()) damaged("kein Programm eingetragen");
  // --version alone, on a file without a package, is answered here without
  // unpacking anything; on a show it goes to the viewer like any argument.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0 &&
      nothing_appended(carrier, static_cast<std::uint64_t>(st.st_size))) {
    std::printf("%s %s\n", portable::display_name(viewer_path().substr(4)), TORMELIN_VERSION);
    return 0;
  }

  // A stop signal while a runtime is made ends the start with status 1
  // once the half-made folder is gone. One ignored on entry stays ignored.
  struct sigaction stop {};
  stop.sa_handler = on_stop;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction was {};
    if (::sigaction(sig, nullptr, &was) == 0 && was.sa_handler != SIG_IGN)
      ::sigaction(sig, &stop, nullptr);
  }

  bool damaged_blob = false;
  std::string tried;
  for (int which = 0; which < 2; ++which) {
    std::string why;
    const std::string root_path = candidate_root(which, why);
    const int root = root_path.empty() ? -1 : own_folder(root_path, true, why);
    if (root >= 0) {
      const int rt = runtime_in(root, carrier, blob, damaged_blob, why);
      ::close(root);
      if (g_stop) _exit(1);
      if (damaged_blob) damaged("Laufzeit fehlerhaft");
      // The runtime's descriptor stays open in the viewer (no close-on-exec,
      // above the standard descriptors).
      const int kept = rt >= 0 ? ::fcntl(rt, F_DUPFD, 3) : -1;
      if (kept >= 0) {
        ViewerStart start = viewer_start(kept, carrier, argc, argv);
        exec_start(start);
      }
      if (rt >= 0) why = cause(errno);
      why = root_path + ": " + why;
    }
    tried += (tried.empty() ? "" : "; ") + why;
  }
  fail("Kein Ort, an dem die Programmdateien abgelegt werden können.", tried.c_str());
}
