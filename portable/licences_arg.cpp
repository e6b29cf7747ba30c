#include "licences_arg.h"

#include <cstdio>

namespace portable {

extern const char kLicences[];  // licences_text.cpp, written by bundle.py

void print_licences() { std::fputs(kLicences, stdout); }

}  // namespace portable
