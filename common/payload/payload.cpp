#include "payload.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "elf_extent.h"

namespace payload {
namespace {

// The markers as 16-bit characters: their bytes in this program are
// interleaved with zeros and never form the 8-bit sequences. The narrowing
// loop reads through a volatile pointer so that the compiler cannot fold it
// into a byte constant.
constexpr char16_t kPano16[] = u"{*pano*}";
constexpr char16_t kHot16[] = u"{*hotspots*}";
constexpr char16_t kSound16[] = u"{*pano_sound*}";

std::string narrow(const char16_t* wide, size_t n) {
  const volatile char16_t* src = wide;
  std::string out(n, '\0');
  for (size_t i = 0; i < n; ++i)
    out[i] = static_cast<char>(src[i]);
  return out;
}

template <size_t N>
std::string narrow(const char16_t (&wide)[N]) {
  return narrow(wide, N - 1);
}

// Read-only view of a whole file, mapped. Empty files have no mapping.
class MappedFile {
 public:
  explicit MappedFile(const QByteArray& path) {
    fd_ = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
      return;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
      return;
    size_ = static_cast<std::uint64_t>(st.st_size);
    if (size_ == 0) {
      ok_ = true;
      return;
    }
    void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
    if (p == MAP_FAILED)
      return;
    data_ = static_cast<const char*>(p);
    ok_ = true;
  }
  ~MappedFile() {
    if (data_)
      ::munmap(const_cast<char*>(data_), size_);
    if (fd_ >= 0)
      ::close(fd_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  bool ok() const { return ok_; }
  std::string_view bytes() const { return {data_ ? data_ : "", static_cast<size_t>(size_)}; }

 private:
  int fd_ = -1;
  const char* data_ = nullptr;
  std::uint64_t size_ = 0;
  bool ok_ = false;
};

std::uint64_t find_from(std::string_view hay, const std::string& needle, std::uint64_t from) {
  if (from > hay.size())
    return Extents::npos;
  size_t at = hay.find(needle, static_cast<size_t>(from));
  return at == std::string_view::npos ? Extents::npos : at;
}

}  // namespace

std::string marker_pano() { return narrow(kPano16); }
std::string marker_hotspots() { return narrow(kHot16); }
std::string marker_sound() { return narrow(kSound16); }

namespace {

// A directory only this user can reach: owned by the user, no access for
// group or others.
bool private_dir(const struct stat& st) {
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Why a file step failed, as the line on standard error says it.
QByteArray cause(int err) {
  switch (err) {
    case ENOENT: return "nicht vorhanden";
    case ENOTDIR: return "kein Ordner";
    case ELOOP: return "ist eine Verknüpfung";
    case ENOSPC:
    case EDQUOT: return "voll";
    case EACCES:
    case EPERM: return "nicht beschreibbar";
    case EROFS: return "nur lesbar";
    default: return std::strerror(err);
  }
}

QByteArray with_slash(QByteArray dir) {
  if (!dir.endsWith('/'))
    dir.append('/');
  return dir;
}

// <root>/tormelin-<uid>, made 0700 when missing. Taken only when it is a
// real directory (not a link) owned by the user; one of the user's own that
// lets others in is closed to them first.
QByteArray own_shared_dir(const QByteArray& root, QByteArray* why) {
  const QByteArray dir = with_slash(root) + "tormelin-" + QByteArray::number(::geteuid());
  const auto refuse = [&](const QByteArray& text) {
    if (why)
      *why = dir + ": " + text;
    return QByteArray();
  };
  if (::mkdir(dir.constData(), S_IRWXU) != 0 && errno != EEXIST)
    return refuse(cause(errno));
  const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return refuse(cause(errno));
  struct stat st {};
  QByteArray bad;
  if (::fstat(fd, &st) != 0)
    bad = cause(errno);
  else if (st.st_uid != ::geteuid())
    bad = "gehört einem anderen Benutzer";
  else if ((st.st_mode & 077) != 0 && ::fchmod(fd, S_IRWXU) != 0)
    bad = cause(errno);
  ::close(fd);
  return bad.isEmpty() ? with_slash(dir) : refuse(bad);
}

}  // namespace

QByteArray TempDir(const QByteArray& shared_root, QByteArray* why) {
  // A relative TMPDIR is passed over, as the C library's temporary files
  // and the portable launcher do.
  const QByteArray tmpdir = qgetenv("TMPDIR");
  if (tmpdir.startsWith('/'))
    return with_slash(tmpdir);
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  struct stat st {};
  if (runtime.startsWith('/') && ::stat(runtime.constData(), &st) == 0 && private_dir(st) &&
      ::access(runtime.constData(), W_OK | X_OK) == 0)
    return with_slash(runtime);
  return own_shared_dir(shared_root, why);
}

int carrier_fd() {
  const char* v = std::getenv("TORMELIN_CARRIER_FD");
  if (!v || *v < '0' || *v > '9')
    return -1;
  char* end = nullptr;
  errno = 0;
  const long fd = std::strtol(v, &end, 10);
  if (errno != 0 || *end != '\0' || fd < 0 || fd > INT_MAX)
    return -1;
  struct stat st {};
  if (::fstat(static_cast<int>(fd), &st) != 0 || !S_ISREG(st.st_mode))
    return -1;
  return static_cast<int>(fd);
}

std::string own_file_link() {
  const int fd = carrier_fd();
  return fd >= 0 ? "/proc/self/fd/" + std::to_string(fd) : std::string("/proc/self/exe");
}

QByteArray temp_file(const QByteArray& program_name, const char* suffix) {
  const QByteArray dir = TempDir();
  if (dir.isEmpty())
    return {};
  return dir + program_name + suffix;
}

OwnFile own_file() {
  OwnFile f;
  f.open_path = QByteArray::fromStdString(own_file_link());
  QByteArray buf(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(f.open_path.constData(), buf.data(), static_cast<size_t>(buf.size()));
    if (n < 0)
      break;
    if (n < buf.size()) {
      f.path = buf.left(n);
      break;
    }
    buf.resize(buf.size() * 2);
  }
  // A file removed since it was opened still has its name, which the
  // link shows with " (deleted)" after it.
  static const QByteArray deleted = " (deleted)";
  struct stat st {};
  if (f.path.endsWith(deleted) && ::stat(f.open_path.constData(), &st) == 0 && st.st_nlink == 0)
    f.path.chop(deleted.size());
  return f;
}

QByteArray program_name(const QByteArray& file_path) {
  QByteArray name = file_path.mid(file_path.lastIndexOf('/') + 1);
  if (name.size() > 4 && name.right(4).toLower() == ".exe")
    name.chop(4);
  return name;
}

QString display_name(const QByteArray& name) {
  return decode_text(std::string_view(name.constData(), static_cast<size_t>(name.size())));
}

namespace {

// Where the search for the picture's marker starts. A program's own ELF
// parts never hold a marker (the build refuses a stub that does), so in a
// show it starts where they end, less a marker's length for one that begins
// in their last bytes: the same marker a search from the start finds, without
// reading the runtime a portable show carries (20 MB at every start). Any
// other content is searched from its start.
std::uint64_t search_start(std::string_view content) {
  const std::uint64_t end =
      elf::extent([content](void* to, std::size_t n, std::uint64_t at) {
        if (at > content.size() || n > content.size() - at)
          return false;
        std::memcpy(to, content.data() + at, n);
        return true;
      });
  const std::uint64_t back = marker_pano().size() - 1;
  return end > back && end <= content.size() ? end - back : 0;
}

}  // namespace

Extents find_markers(std::string_view content) {
  Extents e;
  e.pano = find_from(content, marker_pano(), search_start(content));
  if (e.pano == Extents::npos)
    return e;
  const std::uint64_t after = e.pano + marker_pano().size();
  e.hotspots = find_from(content, marker_hotspots(), after);
  e.sound = find_from(content, marker_sound(), after);
  return e;
}

PackageParts split_package(std::string_view all) {
  PackageParts r;
  if (all.empty())
    return r;
  r.start_mode = all.back();
  const std::string_view content = all.substr(0, all.size() - 1);
  const Extents e = find_markers(content);
  if (e.pano == Extents::npos)
    return r;
  r.has_package = true;
  if (e.hotspots == Extents::npos)
    return r;
  const std::uint64_t pic_start = e.pano + marker_pano().size();
  r.picture = content.substr(pic_start, e.hotspots - pic_start);
  const std::uint64_t text_start = e.hotspots + marker_hotspots().size();
  if (e.sound == Extents::npos) {
    r.text = content.substr(text_start);
  } else {
    if (e.sound < text_start)
      return r;
    r.text = content.substr(text_start, e.sound - text_start);
    r.has_sound = true;
    r.sound = content.substr(e.sound + marker_sound().size());
  }
  r.complete = true;
  return r;
}

bool remove_stale(const QByteArray& path) {
  struct stat st {};
  if (::lstat(path.constData(), &st) != 0)
    return errno == ENOENT;
  if (S_ISDIR(st.st_mode))
    return false;
  // Reset a read-only file to normal first; a symlink is never followed.
  if (S_ISREG(st.st_mode))
    ::chmod(path.constData(), S_IRUSR | S_IWUSR);
  return ::unlink(path.constData()) == 0 || errno == ENOENT;
}

bool write_exclusive(const QByteArray& path, std::string_view data) {
  int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  S_IRUSR | S_IWUSR);
  if (fd < 0)
    return false;
  const char* p = data.data();
  size_t left = data.size();
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (::close(fd) != 0)
    ok = false;
  return ok;
}

bool carries_package(const OwnFile& own) {
  MappedFile file(own.open_path);
  if (!file.ok() || file.bytes().empty())
    return false;
  const std::string_view all = file.bytes();
  return find_markers(all.substr(0, all.size() - 1)).pano != Extents::npos;
}

PackageResult read_package(const OwnFile& own, const QByteArray& temp_dir,
                           const QByteArray& base_name) {
  PackageResult r;
  if (temp_dir.isEmpty()) {
    r.why = "kein temporäres Verzeichnis";
    return r;
  }
  const auto damaged = [&] { r.why = own.path + ": abgeschnitten oder beschädigt"; };
  const auto unwritable = [&](const QByteArray& path) {
    // A missing or full folder is named; a file in the way by its own name.
    const int err = errno;
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0)
      r.why = path + ": " + (st.st_uid != ::geteuid() ? QByteArray("gehört einem anderen Benutzer")
                             : S_ISDIR(st.st_mode)     ? QByteArray("ist ein Ordner")
                                                       : cause(err));
    else
      r.why = temp_dir + ": " + cause(err);
  };
  const QByteArray stem = temp_dir + base_name;
  const QByteArray pic_path = stem + kPictureSuffix;
  const QByteArray midi_path = stem + kMidiSuffix;
  const QByteArray other_path = stem + kOtherSoundSuffix;

  for (const QByteArray& stale : {pic_path, midi_path, other_path})
    if (!remove_stale(stale)) {
      unwritable(stale);
      return r;
    }

  MappedFile file(own.open_path);
  if (!file.ok()) {
    r.why = own.path + ": nicht lesbar";
    return r;
  }
  if (file.bytes().empty()) {
    damaged();
    return r;
  }
  const PackageParts parts = split_package(file.bytes());
  r.start_mode = parts.start_mode;
  r.have_start_mode = true;
  if (!parts.has_package) {
    r.status = ReadStatus::NoPicture;
    return r;
  }
  // The picture file is created even when its end cannot be found.
  if (!write_exclusive(pic_path, parts.picture)) {
    unwritable(pic_path);
    return r;
  }
  if (!parts.complete) {
    damaged();
    return r;
  }
  const std::string_view text = parts.text;
  if (parts.has_sound) {
    const bool midi = parts.sound.substr(0, 4) == std::string_view("MThd");
    if (!write_exclusive(midi ? midi_path : other_path, parts.sound)) {
      unwritable(midi ? midi_path : other_path);
      return r;
    }
    r.sound = midi ? SoundKind::Midi : SoundKind::Other;
  }

  if (!text.empty()) {
    r.hotspot_text_present = true;
    auto parsed = parse_hotspots(text);
    if (!parsed) {
      r.why = own.path + ": Hotspot-Angaben fehlerhaft";
      return r;
    }
    r.hotspots = std::move(*parsed);
  }
  r.status = ReadStatus::Ok;
  return r;
}

}  // namespace payload
