/*
 * Answers a version query, or runs the wide viewer and returns its exit status.
 */
#include "run_viewer.h"
#include "version_arg.h"
#include "version_mark.h"

TORMELIN_VERSION_MARK("Tormelin");

int main(int argc, char** argv) {
  if (form::answer_version(argc, argv, "Tormelin")) return 0;
  return viewer::run_viewer(argc, argv);
}
