/*
 * Shared helpers for the launcher: messages that end the process with status 1, loops that read or
 * write a whole buffer through a descriptor, the wording of errno values, environment lookups and
 * a bounded read of small files.
 */
#include "launcher_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace launcher {

namespace {
constexpr size_t kMaxSmallBytes = 1 << 20;
}

const char* g_name = "Tormelin";

void fail(const char* text, const char* detail) {
  if (detail)
    dprintf(2, "%s: %s (%s)\n", g_name, text, detail);
  else
    dprintf(2, "%s: %s\n", g_name, text);
  // _exit skips atexit handlers and stdio flushing; the message was already written straight to
  // descriptor 2 by dprintf.
  _exit(1);
}

void damaged(const char* detail) {
  fail("Die Datei ist beschädigt oder unvollständig und kann nicht gestartet werden.", detail);
}

// Uses only strlen, write and _exit, with no formatting, since it runs inside a fault handler.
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
    // pread leaves the descriptor's file offset unchanged, so reads at different offsets never
    // disturb each other.
    const ssize_t r = ::pread(fd, p, n, static_cast<off_t>(off));
    if (r < 0 && errno == EINTR) continue;
    // A zero return means end of file before n bytes, so a cut-off file gives false rather than a
    // partly filled buffer.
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

std::string read_small(int dirfd, const char* name) {
  // O_NOFOLLOW refuses a link at `name`; the ownership, type and size checks then run on the
  // opened file itself.
  const int fd = ::openat(dirfd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat st {};
  std::string s;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
      static_cast<size_t>(st.st_size) <= kMaxSmallBytes) {
    s.resize(static_cast<size_t>(st.st_size));
    // A short read empties `s`, so callers see the same empty result as for a missing file.
    if (!read_at(fd, s.data(), s.size(), 0)) s.clear();
  }
  ::close(fd);
  return s;
}

}  // namespace launcher
