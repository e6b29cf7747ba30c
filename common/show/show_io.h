// File access for writing shows: whole-file reads that never wait on a
// FIFO or device, and an all-or-nothing write of a show.
#pragma once

#include <QString>

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  std::string error;  // why the file could not be read; empty on success
};

// Reads a whole regular file. Anything else (directory, FIFO, device) is
// refused without reading from it.
FileRead read_regular_file(const QString& path);

// Identity of the file `path` names, symlinks followed; nullopt if none.
std::optional<FileId> file_id(const QString& path);

// True when `path` names anything, a dangling symlink included.
bool path_exists(const QString& path);

// Writes `pieces` one after another into a new file in the directory of
// `path`, sets mode 0755 and renames it onto `path`. Without `replace` an
// existing `path` is left untouched and the write fails. On failure the
// temporary file is removed. Returns the reason of a failure, empty on
// success.
std::string write_executable(const QString& path, const std::vector<std::string_view>& pieces,
                             bool replace);

}  // namespace show
