/*
 * Hands the arguments to werkstatt::run and exits with its status.
 */
#include "run_werkstatt.h"

int main(int argc, char** argv) { return werkstatt::run(argc, argv); }
