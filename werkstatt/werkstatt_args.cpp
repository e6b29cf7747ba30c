/*
 * Reads the command line and answers those requests that need no window. read_command walks the
 * arguments once: "--" ends the options, --help returns at once, --version is only accepted as the
 * sole argument, any other word starting with a dash is refused, and everything else is a file
 * name, of which at most one is allowed. answer_command builds that list from argv, prints the
 * help, the version or the refusal, and returns the exit status, or -1 when the window should
 * open.
 */
#include "werkstatt_args.h"

#include <QFile>

#include <cstdio>

#include "tormelin_version.h"

namespace werkstatt {
namespace {

constexpr const char* kProgram = "Tormelin-Werkstatt";
constexpr int kUsageStatus = 2;  // as the packer ends on a mistake in its arguments

}  // namespace

Command read_command(const std::vector<std::string>& args) {
  Command c;
  std::vector<std::string> files;
  bool options = true;
  for (const std::string& a : args) {
    if (options && a == "--") {
      options = false;
    } else if (options && (a == "--help" || a == "-h")) {
      // Help wins over arguments before it, but an unknown option seen earlier has already
      // returned the refusal.
      return {Command::What::Help, {}, {}};
    } else if (options && a == "--version") {
      c.what = Command::What::Version;
    } else if (options && a.size() > 1 && a[0] == '-') {
      return {Command::What::Refused, {}, "unbekannte Option „" + a + "“"};
    } else {
      files.push_back(a);
    }
  }
  if (c.what == Command::What::Version)
    return args.size() == 1 ? c
                            : Command{Command::What::Refused, {}, "--version steht für sich allein"};
  if (files.size() > 1)
    return {Command::What::Refused, {}, "es kann nur eine Datei geöffnet werden"};
  if (!files.empty())
    c.file = QFile::decodeName(QByteArray::fromStdString(files.front()));
  return c;
}

std::string usage_text() {
  return "Aufruf: Tormelin-Werkstatt [DATEI]\n"
         "Macht und ändert Tormelin-Shows in einem Fenster. DATEI ist ein Panoramabild\n"
         "(JPEG, PNG, GIF oder BMP), aus dem eine neue Show wird, oder eine Show (auch\n"
         "als Webseite gespeichert), die geändert werden soll.\n"
         "\n"
         "  -h, --help   diesen Text zeigen\n"
         "  --version    die Version zeigen\n"
         "  --           was folgt, ist ein Dateiname, auch wenn er mit - beginnt\n"
         "\n"
         "Die Tasten zeigt im Fenster F1.\n";
}

int answer_command(int argc, char** argv, QString& file) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i)
    args.emplace_back(argv[i]);
  const Command c = read_command(args);
  switch (c.what) {
    case Command::What::Open:
      file = c.file;
      return -1;
    case Command::What::Help:
      std::fputs(usage_text().c_str(), stdout);
      return 0;
    case Command::What::Version:
      std::printf("%s %s\n", kProgram, TORMELIN_VERSION);
      return 0;
    case Command::What::Refused:
      // The refusal goes to the error stream, followed by a pointer to --help.
      std::fprintf(stderr, "%s: %s\n%s", kProgram, c.refusal.c_str(),
                   "Mehr darüber: Tormelin-Werkstatt --help\n");
      return kUsageStatus;
  }
  // Reached only for a What value outside the four cases handled above.
  return kUsageStatus;
}

}  // namespace werkstatt
