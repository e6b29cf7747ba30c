/*
 * Reads and writes whole files with POSIX calls. OpenedFile opens a path without blocking and
 * refuses anything but a regular file; read_regular_file and map_regular_file then copy or map the
 * bytes from that same descriptor. write_whole_file writes the pieces into a temporary file in the
 * target's folder, sets the mode, syncs and renames the file onto the target, and removes the
 * temporary file on any failure.
 */
#include "show_io.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace show {
namespace {

constexpr mode_t kOutputMode = 0755;
constexpr size_t kReadChunk = 1 << 20;  // bytes per read() call

Said errno_text() { return system_error(errno); }

// Appends everything left in `fd` to `out`.
Said read_all(int fd, std::string& out) {
  // Each pass grows `out` by one chunk, reads into the new space and shrinks back to what was
  // read. errno is saved before the resize, which may allocate. EINTR retries the read, and zero
  // bytes means end of file.
  for (;;) {
    const size_t old = out.size();
    out.resize(old + kReadChunk);
    const ssize_t n = ::read(fd, out.data() + old, kReadChunk);
    const int read_errno = errno;
    out.resize(old + (n > 0 ? static_cast<size_t>(n) : 0));
    if (n == 0)
      return {};
    if (n < 0 && read_errno != EINTR)
      return system_error(read_errno);
  }
}

// write() may take fewer bytes than asked, so the rest goes in further calls. A call that writes
// nothing without an error ends the loop with a short-write reason.
Said write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return n < 0 ? errno_text() : Said{"short write", QStringLiteral("es wurde nicht alles geschrieben")};
    data.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

Said fill_file(int fd, const std::vector<std::string_view>& pieces, mode_t mode) {
  for (std::string_view piece : pieces)
    if (Said error = write_all(fd, piece); !error.empty())
      return error;
  // mkostemp creates the file with mode 0600, so the wanted mode is set here. fsync puts the bytes
  // on disk before the file takes the target's name.
  if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
    return errno_text();
  return {};
}

// A file opened for reading when `path` names a regular one: its descriptor
// (closed with this) and status, or why not.
struct OpenedFile {
  int fd = -1;
  struct stat st {};
  Said error;

  explicit OpenedFile(const QString& path) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
      error = errno_text();
    else if (::fstat(fd, &st) != 0)
      error = errno_text();
    else if (!S_ISREG(st.st_mode))
      error = S_ISDIR(st.st_mode) ? Said{"is a directory", QStringLiteral("das ist ein Ordner")}
                                  : Said{"not a regular file", QStringLiteral("das ist keine gewöhnliche Datei")};
  }
  ~OpenedFile() {
    if (fd >= 0)
      ::close(fd);
  }
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;
  FileId id() const { return {st.st_dev, st.st_ino}; }
};

// Renames `from` onto `to`; without `replace` an existing `to` wins.
Said move_into_place(const char* from, const char* to, bool replace) {
  if (replace)
    return ::rename(from, to) == 0 ? Said() : errno_text();
  // RENAME_NOREPLACE fails with EEXIST when `to` exists. EINVAL or ENOSYS mean the file system or
  // kernel lacks this rename, and only then does the link fallback run.
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
    return {};
  if (errno != EINVAL && errno != ENOSYS)
    return errno_text();
  // File systems without the no-replace rename: a hard link also refuses an
  // existing name, and the temporary name is dropped afterwards.
  if (::link(from, to) != 0)
    return errno_text();
  ::unlink(from);
  return {};
}

}  // namespace

FileRead read_regular_file(const QString& path) {
  FileRead r;
  const OpenedFile file(path);
  r.error = file.error;
  if (r.error.empty()) {
    r.id = file.id();
    r.bytes.reserve(static_cast<size_t>(file.st.st_size));
    r.error = read_all(file.fd, r.bytes);
  }
  if (!r.error.empty())
    r.bytes.clear();
  return r;
}

MappedFile::~MappedFile() {
  if (data_)
    ::munmap(data_, size_);
}

void MappedFile::swap(MappedFile& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  std::swap(id_, other.id_);
  std::swap(error_, other.error_);
}

MappedFile map_regular_file(const QString& path) {
  MappedFile m;
  const OpenedFile file(path);
  m.error_ = file.error;
  // An empty file is not mapped, since mmap refuses a length of zero: it gives no bytes and no
  // error, and it still gets its id. PROT_WRITE with MAP_PRIVATE is what lets data() be written,
  // copy-on-write. The descriptor closes when `file` goes out of scope, and the mapping stays.
  if (m.error_.empty() && file.st.st_size > 0) {
    const auto size = static_cast<size_t>(file.st.st_size);
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, file.fd, 0);
    if (p == MAP_FAILED) {
      m.error_ = errno_text();
    } else {
      m.data_ = static_cast<char*>(p);
      m.size_ = size;
    }
  }
  if (m.error_.empty())
    m.id_ = file.id();
  return m;
}

std::optional<FileId> file_id(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0)
    return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

bool path_exists(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

Said write_executable(const QString& path, const std::vector<std::string_view>& pieces,
                      bool replace) {
  return write_whole_file(path, pieces, replace, kOutputMode);
}

Said write_whole_file(const QString& path, const std::vector<std::string_view>& pieces,
                      bool replace, mode_t mode) {
  const QByteArray target = QFile::encodeName(path);
  const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
  // The temporary file sits in the target's own folder because rename cannot cross file systems;
  // mkostemp replaces XXXXXX with a unique name.
  std::string temp = dir.toStdString() + "/.tormelin-pack-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    const Said why = errno_text();
    return Said{"cannot create a file in ", QStringLiteral("Im Ordner ")} + quoted(dir.toStdString()) +
           Said{": ", QStringLiteral(" kann keine Datei angelegt werden: ")} + why;
  }
  Said error = fill_file(fd, pieces, mode);
  // A failing close can report a deferred write error, so it counts unless an earlier error is
  // already kept.
  if (::close(fd) != 0 && error.empty())
    error = errno_text();
  if (error.empty())
    error = move_into_place(temp.c_str(), target.constData(), replace);
  if (!error.empty()) {
    ::unlink(temp.c_str());
    // The German lead is empty because the German sentence starts with the quoted name.
    return Said{"cannot write ", QString()} + quoted(target.toStdString()) +
           Said{": ", QStringLiteral(" kann nicht geschrieben werden: ")} + error;
  }
  return {};
}

}  // namespace show
