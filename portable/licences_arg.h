// --licences: what a portable file carries, each part with its version, its
// licence and where its source is (the list is written by the build).
#pragma once

namespace portable {

// Prints the list to standard output.
void print_licences();

}  // namespace portable
