// The Werkstatt's command line: a file to open, or --help or --version,
// answered without a window.
#pragma once

#include <QString>

#include <string>
#include <vector>

namespace werkstatt {

struct Command {
  enum class What { Open, Help, Version, Refused };
  What what = What::Open;
  QString file;         // Open: the picture or show to open; empty for none
  std::string refusal;  // Refused: why, in German
};

// The arguments after the program's name. "--" ends the options, so that a
// file whose name starts with "-" can be opened.
Command read_command(const std::vector<std::string>& args);

// What --help prints.
std::string usage_text();

// Answers --help, --version and mistakes on the standard streams: the exit
// status, or -1 when the window is to start (then with `file`).
int answer_command(int argc, char** argv, QString& file);

}  // namespace werkstatt
