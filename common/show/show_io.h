// File access for writing shows: whole-file reads that never wait on a
// FIFO or device, and an all-or-nothing write of a show.
#pragma once

#include <QString>

#include <sys/types.h>


#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "said.h"

namespace show {

// Identity of a file on disk, to tell whether two paths name the same file.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FileId&) const = default;
};

struct FileRead {
  std::string bytes;
  FileId id;
  Said error;  // why the file could not be read; empty on success
};

// Reads a whole regular file. Anything else (directory, FIFO, device) is
// refused without reading from it.
FileRead read_regular_file(const QString& path);

// A regular file's bytes mapped into memory: no copy and no fresh memory
// for them, which for a program file of tens of megabytes is most of the
// time of reading it. The mapping is private: bytes changed through data()
// change only this process's view (a page each), never the file. A file
// cut shorter while it is mapped must not be read past its new end (the
// process would get SIGBUS): map only files that are replaced by renaming,
// as programs are, and only for as long as the bytes are needed.
class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(MappedFile&& other) noexcept { swap(other); }
  MappedFile& operator=(MappedFile other) noexcept {
    swap(other);
    return *this;
  }
  ~MappedFile();

  std::string_view bytes() const { return {data_, size_}; }
  char* data() { return data_; }
  const FileId& id() const { return id_; }
  const Said& error() const { return error_; }  // empty when mapped

 private:
  friend MappedFile map_regular_file(const QString& path);
  void swap(MappedFile& other) noexcept;

  char* data_ = nullptr;
  size_t size_ = 0;
  FileId id_;
  Said error_;
};

// Maps a whole regular file (see MappedFile); anything else is refused as
// read_regular_file refuses it. An empty file maps to no bytes.
MappedFile map_regular_file(const QString& path);

// Identity of the file `path` names, symlinks followed; nullopt if none.
std::optional<FileId> file_id(const QString& path);

// True when `path` names anything, a dangling symlink included.
bool path_exists(const QString& path);

// Writes `pieces` one after another into a new file in the directory of
// `path`, sets mode 0755 and renames it onto `path`. Without `replace` an
// existing `path` is left untouched and the write fails. On failure the
// temporary file is removed. Returns the reason of a failure, empty on
// success.
Said write_executable(const QString& path, const std::vector<std::string_view>& pieces,
                      bool replace);

// The same for any file, which gets `mode`.
Said write_whole_file(const QString& path, const std::vector<std::string_view>& pieces,
                      bool replace, mode_t mode);

}  // namespace show
