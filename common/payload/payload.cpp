#include "payload.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
  explicit MappedFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    fd_ = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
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

QString TempDir() {
  QString dir = QDir::tempPath();
  if (!dir.endsWith(u'/'))
    dir.append(u'/');
  return dir;
}

QString temp_file(const QString& program_name, const char* suffix) {
  return TempDir() + program_name + QLatin1String(suffix);
}

QString own_executable() {
  return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

QString program_name(const QString& exe_path) {
  return QFileInfo(exe_path).completeBaseName();
}

Extents find_markers(std::string_view content) {
  Extents e;
  e.pano = find_from(content, marker_pano(), 0);
  if (e.pano == Extents::npos)
    return e;
  const std::uint64_t after = e.pano + marker_pano().size();
  e.hotspots = find_from(content, marker_hotspots(), after);
  e.sound = find_from(content, marker_sound(), after);
  return e;
}

bool remove_stale(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  struct stat st {};
  if (::lstat(native.constData(), &st) != 0)
    return errno == ENOENT;
  if (S_ISDIR(st.st_mode))
    return false;
  // Reset a read-only file to normal first; a symlink is never followed.
  if (S_ISREG(st.st_mode))
    ::chmod(native.constData(), S_IRUSR | S_IWUSR);
  return ::unlink(native.constData()) == 0 || errno == ENOENT;
}

bool write_exclusive(const QString& path, std::string_view data) {
  const QByteArray native = QFile::encodeName(path);
  int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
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

PackageResult read_package(const QString& exe_path, const QString& temp_dir,
                           const QString& base_name) {
  PackageResult r;
  const QString stem = temp_dir + base_name;
  const QString pic_path = stem + QLatin1String(kPictureSuffix);
  const QString midi_path = stem + QLatin1String(kMidiSuffix);
  const QString other_path = stem + QLatin1String(kOtherSoundSuffix);

  for (const QString& stale : {pic_path, midi_path, other_path})
    if (!remove_stale(stale))
      return r;

  MappedFile file(exe_path);
  if (!file.ok() || file.bytes().empty())
    return r;
  const std::string_view all = file.bytes();
  r.start_mode = all.back();
  r.have_start_mode = true;
  const std::string_view content = all.substr(0, all.size() - 1);

  const Extents e = find_markers(content);
  if (e.pano == Extents::npos) {
    r.status = ReadStatus::NoPicture;
    return r;
  }
  const std::uint64_t pic_start = e.pano + marker_pano().size();

  // The picture file is created even when its end cannot be found.
  if (e.hotspots == Extents::npos) {
    write_exclusive(pic_path, {});
    return r;
  }
  if (!write_exclusive(pic_path, content.substr(pic_start, e.hotspots - pic_start)))
    return r;

  const std::uint64_t text_start = e.hotspots + marker_hotspots().size();
  std::string_view text;
  if (e.sound == Extents::npos) {
    text = content.substr(text_start);
  } else {
    if (e.sound < text_start)
      return r;
    text = content.substr(text_start, e.sound - text_start);
  }

  if (e.sound != Extents::npos) {
    const std::string_view sound = content.substr(e.sound + marker_sound().size());
    const bool midi = sound.substr(0, 4) == std::string_view("MThd");
    if (!write_exclusive(midi ? midi_path : other_path, sound))
      return r;
    r.sound = midi ? SoundKind::Midi : SoundKind::Other;
  }

  if (!text.empty()) {
    r.hotspot_text_present = true;
    auto parsed = parse_hotspots(text);
    if (!parsed)
      return r;
    r.hotspots = std::move(*parsed);
  }
  r.status = ReadStatus::Ok;
  return r;
}

}  // namespace payload
