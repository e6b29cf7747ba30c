// The Werkstatt program: the window, and the file named on the command line
// (--help and --version are answered without a window).
#pragma once

namespace werkstatt {

int run(int argc, char** argv);

}  // namespace werkstatt
