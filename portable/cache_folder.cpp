#include "cache_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "launcher_io.h"

namespace launcher {

namespace {

constexpr int kMaxLinks = 40;  // links followed on the way to one folder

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

}  // namespace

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

namespace {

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

}  // namespace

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

}  // namespace launcher
