#include "answers.h"

#include <cstdio>
#include <cstring>

#include "carrier.h"
#include "licences_arg.h"
#include "program_field.h"
#include "tormelin_version.h"

namespace launcher {

bool answer_alone(int argc, char** argv, int fd, std::uint64_t file_size) {
  const bool version = argc == 2 && std::strcmp(argv[1], "--version") == 0;
  const bool licences = argc == 2 && std::strcmp(argv[1], "--licences") == 0;
  if (!(version || licences) || !nothing_appended(fd, file_size)) return false;
  if (licences) {
    portable::print_licences();
    return true;
  }
  std::printf("%s %s\n", portable::display_name(viewer_path().substr(4)), TORMELIN_VERSION);
  return true;
}

}  // namespace launcher
