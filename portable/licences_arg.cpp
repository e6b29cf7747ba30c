#include "licences_arg.h"

#include <cstdio>

namespace portable {

extern const char kLicences[];  // licences_text.cpp, written by bundle.py

int print_licences() {
  return std::fputs(kLicences, stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace portable
