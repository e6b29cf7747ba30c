/*
 * Answers a lone --version on a file with nothing appended by printing the program's display name
 * and the build version.
 */
#include "answers.h"

#include <cstdio>
#include <cstring>

#include "carrier.h"
#include "program_field.h"
#include "tormelin_version.h"

namespace launcher {

bool answer_alone(int argc, char** argv, int fd, std::uint64_t file_size) {
  if (argc != 2 || std::strcmp(argv[1], "--version") != 0 || !nothing_appended(fd, file_size))
    return false;
  // substr(4) drops the "bin/" that viewer_path() puts first.
  std::printf("%s %s\n", portable::display_name(viewer_path().substr(4)), TORMELIN_VERSION);
  return true;
}

}  // namespace launcher
