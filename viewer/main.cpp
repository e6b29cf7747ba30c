#include "run_viewer.h"

int main(int argc, char** argv) { return viewer::run_viewer(argc, argv); }
