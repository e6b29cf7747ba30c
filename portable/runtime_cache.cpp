#include "runtime_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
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
#include <vector>

#include "launcher_io.h"

namespace launcher {

volatile sig_atomic_t g_stop = 0;

namespace {

constexpr const char* kStampName = "stamp";
// A half-made runtime older than this is left over even when the process
// named in it still runs (its number may have been given to another since).
constexpr time_t kStaleSeconds = 600;
// A runtime of another build that no start has used for this long goes when
// a new one is made (every start marks its runtime as used).
constexpr time_t kUnusedSeconds = 30 * 24 * 3600;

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

}  // namespace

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

}  // namespace launcher
