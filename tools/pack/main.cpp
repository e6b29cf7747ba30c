#include "pack_cli.h"

#include <QtGlobal>

#include <iostream>

int main(int argc, char** argv) {
  // Qt's image handlers complain on stderr about broken pictures; the
  // command says itself, in one line, what it refuses.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  // Arguments stay bytes: --hotspot text is written exactly as given.
  const std::vector<std::string> args(argv + 1, argv + argc);
  return pack::run(args, std::cout, std::cerr);
}
