#pragma once

namespace viewer {
// Starts the wide viewer on the running executable; returns the exit status.
int run_viewer(int argc, char** argv);
}  // namespace viewer
