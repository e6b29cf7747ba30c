// What the launcher answers itself, without unpacking anything: the
// command-line questions asked of a file that carries no package. On a show
// the same arguments go to the viewer like any other.
#pragma once

#include <cstdint>

namespace launcher {

// Answers the arguments when they are such a question and the file `fd` of
// `file_size` bytes carries no package; true when it has answered.
bool answer_alone(int argc, char** argv, int fd, std::uint64_t file_size);

}  // namespace launcher
