/*
 * When form::answer_version takes the arguments, exits with 0; otherwise runs the tall viewer and
 * returns its status.
 */
#include "run_viewer_vertikal.h"
#include "version_arg.h"
#include "version_mark.h"

TORMELIN_VERSION_MARK("Tormelin-vertikal");

int main(int argc, char** argv) {
  if (form::answer_version(argc, argv, "Tormelin-vertikal")) return 0;
  return vertikal::run_viewer_vertikal(argc, argv);
}
