// Command line of tormelin-pack.
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace pack {

struct PackOptions {
  QString stub;  // empty, "wide", "tall" or a path (see pack_stubs.h)
  QString picture;
  std::optional<QString> hotspots_file;      // --hotspots
  std::vector<std::string> hotspot_entries;  // --hotspot X,Y,TEXT, bytes as given
  std::optional<QString> sound;
  std::optional<std::string> start;          // --start, checked when packing
  QString output;
  bool force = false;
  bool web = false;             // --web: a web page instead of a program
  std::optional<QString> from;  // --from: the parts of this show, where no option names one
};

enum class Mode { Pack, List, Help, Version };

struct Command {
  Mode mode = Mode::Pack;
  PackOptions pack;
  QString list_file;
};

struct ParsedArgs {
  Command command;
  std::string error;  // a usage error; empty when the command line is fine
};

// `args` without the program name. Option values may be given as
// "--name VALUE" or "--name=VALUE" ("-o" only as "-o VALUE").
ParsedArgs parse_args(const std::vector<std::string>& args);

// Multi-line usage text, ending in a newline.
const char* usage_text();

}  // namespace pack
