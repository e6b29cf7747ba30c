// The mark by which a viewer's file says what it is: its name and version in
// the ELF section .tormelin_version, read by `tormelin-pack --list` from the
// stub part of a show. The section is allocated (strip keeps it) and holds
// nothing but printable text, so it can never hold a package marker.
#pragma once

#include "tormelin_version.h"

inline constexpr const char* kVersionSection = ".tormelin_version";

// Defines the mark of the program `name` (a string literal); once per program.
#define TORMELIN_VERSION_MARK(name)                                           \
  [[gnu::used, gnu::section(".tormelin_version")]] static const char          \
      tormelin_version_mark[] = name " " TORMELIN_VERSION
