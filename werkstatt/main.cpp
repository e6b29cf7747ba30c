#include <QApplication>

#include "run_werkstatt.h"
#include "version_arg.h"

int main(int argc, char** argv) {
  if (form::answer_version(argc, argv, "Tormelin-Werkstatt")) return 0;
  return werkstatt::run(argc, argv);
}
