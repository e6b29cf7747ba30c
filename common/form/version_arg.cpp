/*
 * Prints the program name and version when `--version` is the only argument, unless the running
 * file carries a package.
 */
#include "version_arg.h"

#include <cstdio>
#include <cstring>

#include "payload.h"
#include "tormelin_version.h"

namespace form {

bool answer_version(int argc, char** argv, const char* name) {
  if (argc != 2 || std::strcmp(argv[1], "--version") != 0 ||
      payload::carries_package(payload::own_file()))
    return false;
  std::printf("%s %s\n", name, TORMELIN_VERSION);
  return true;
}

}  // namespace form
