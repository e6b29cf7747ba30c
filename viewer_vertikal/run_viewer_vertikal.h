#pragma once

namespace vertikal {
// Starts the tall viewer on the running executable; returns the exit status.
int run_viewer_vertikal(int argc, char** argv);
}  // namespace vertikal
