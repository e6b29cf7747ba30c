#include "run_viewer_vertikal.h"

int main(int argc, char** argv) { return vertikal::run_viewer_vertikal(argc, argv); }
