/*
 * Turns the tormelin-pack argument list into a Command. parse_args walks the arguments once: it
 * records flags that take no value, and for every other option it splits "--name=VALUE" or takes
 * the next argument as the value, then hands the pair to store, which files it into PackOptions or
 * the list path. Every accepted option name goes into a set, which lets repeats be refused and
 * lets settle_mode pick Help, Version, List or Pack from the names that appeared. The first
 * problem stops parsing and becomes the single error string.
 */
#include "pack_args.h"

#include <QFile>

#include <set>

namespace pack {
namespace {

// The value is kept as raw bytes up to here; decodeName turns it into a path the way Qt decodes
// local 8-bit file names.
QString path_arg(const std::string& value) {
  return QFile::decodeName(QByteArray::fromStdString(value));
}

// Stores the value of option `name`; false for an unknown option.
bool store(Command& c, const std::string& name, const std::string& value) {
  // The whole Command is passed because --list fills list_file, not a packing option.
  PackOptions& p = c.pack;
  // Names must match exactly, so "--name=VALUE" and "--name VALUE" arrive here the same way.
  // --hotspot is the only option that appends rather than overwrites.
  if (name == "--stub")
    p.stub = path_arg(value);
  else if (name == "--picture")
    p.picture = path_arg(value);
  else if (name == "--hotspots")
    p.hotspots_file = path_arg(value);
  else if (name == "--hotspot")
    p.hotspot_entries.push_back(value);
  else if (name == "--sound")
    p.sound = path_arg(value);
  else if (name == "--start")
    p.start = value;
  else if (name == "-o")
    p.output = path_arg(value);
  else if (name == "--from")
    p.from = path_arg(value);
  else if (name == "--list")
    c.list_file = path_arg(value);
  else
    return false;
  return true;
}

// Which mode the options add up to, or a usage error.
std::string settle_mode(Command& c, const std::set<std::string>& seen) {
  // Help wins over every other option and never reports an error, even for combinations that would
  // otherwise be refused.
  if (seen.count("--help")) {
    c.mode = Mode::Help;
    return {};
  }
  if (seen.count("--version")) {
    c.mode = Mode::Version;
    // seen holds each name once, so a size above one means some other option came along; --force
    // and --web count too, since they are inserted as well.
    return seen.size() > 1 ? "--version takes no other options" : std::string();
  }
  if (seen.count("--list")) {
    c.mode = Mode::List;
    return seen.size() > 1 ? "--list takes no other options" : std::string();
  }
  // Anything else is a pack, which needs a picture (given directly or taken from a --from show)
  // and an output.
  c.mode = Mode::Pack;
  if (!seen.count("--picture") && !seen.count("--from"))
    return "missing --picture (or --from)";
  if (!seen.count("-o"))
    return "missing -o";
  return {};
}

}  // namespace

ParsedArgs parse_args(const std::vector<std::string>& args) {
  ParsedArgs r;
  std::set<std::string> seen;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // These flags take no value. -h is recorded as --help so settle_mode checks one name;
    // repeating any of them is not refused because the insert result is ignored.
    if (arg == "--help" || arg == "-h" || arg == "--force" || arg == "--version" || arg == "--web") {
      r.command.pack.force |= arg == "--force";
      r.command.pack.web |= arg == "--web";
      seen.insert(arg == "-h" ? "--help" : arg);
      continue;
    }
    // Only an argument that starts with "--" may carry "=VALUE". For example "--start=K" gives
    // name "--start" and value "K", while "-o=x" keeps the whole text as its name, which store
    // then rejects as unknown.
    const size_t eq = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    const std::string name = arg.substr(0, eq);
    const bool inline_value = eq != std::string::npos;
    // has_value is false only for a last argument without "="; its value is then empty.
    const bool has_value = inline_value || i + 1 < args.size();
    const std::string value = inline_value ? arg.substr(eq + 1)
                              : has_value  ? args[i + 1]
                                           : std::string();
    // store runs before the value check, so an unknown name is reported as unknown even at the end
    // of the line. A word not starting with '-' counts as an unexpected argument.
    if (!store(r.command, name, value)) {
      r.error = (arg.rfind('-', 0) == 0 ? "unknown option " : "unexpected argument ") + arg;
      return r;
    }
    if (!has_value) {
      r.error = "option " + name + " needs a value";
      return r;
    }
    // A repeated value option is refused, except --hotspot. store has already overwritten the
    // first value by then, but the error ends parsing.
    if (!seen.insert(name).second && name != "--hotspot") {
      r.error = "option " + name + " given twice";
      return r;
    }
    // Skips the separate value argument so that it is not read as an option.
    if (!inline_value)
      ++i;
  }
  // Runs only once every argument has parsed; an empty result means the command line is fine.
  r.error = settle_mode(r.command, seen);
  return r;
}

// A string literal, so the pointer stays valid for the whole run.
const char* usage_text() {
  return "usage: tormelin-pack [--stub wide|tall|STUB] --picture PICTURE\n"
         "                     [--hotspots FILE | --hotspot X,Y,TEXT ...]\n"
         "                     [--sound FILE] [--start A|K] -o OUTPUT [--force]\n"
         "       tormelin-pack --web [--stub wide|tall] --picture PICTURE [...] -o NAME.html\n"
         "       tormelin-pack [--web] --from SHOW [other options] -o OUTPUT\n"
         "       tormelin-pack --list FILE\n"
         "\n"
         "Appends a package (picture, hotspots, optional MIDI/MP3 sound, start mode)\n"
         "to a copy of a viewer executable, or writes the show as one web page\n"
         "(--web), or lists what a packaged file holds.\n"
         "  --stub wide|tall    the installed wide or tall viewer; without --stub the\n"
         "                      picture's shape chooses (taller than wide: tall)\n"
         "  --stub STUB         viewer executable to copy; must not hold a package\n"
         "  --picture PICTURE   picture file in a format Qt reads\n"
         "  --hotspots FILE     hotspot text, taken verbatim (at least ten records)\n"
         "  --hotspot X,Y,TEXT  a hotspot at picture pixel X,Y; up to ten, padded to\n"
         "                      ten records; TEXT may contain commas, not | or #\n"
         "  --sound FILE        MIDI (starts with MThd) or MP3 sound\n"
         "  --start A|K         start mode, default K\n"
         "  -o OUTPUT           file to write, made executable (a web page: NAME.html)\n"
         "  --web               write a web page that any browser shows from the disk;\n"
         "                      --stub wide or tall chooses its behaviour\n"
         "  --from SHOW         take the parts that no other option gives from SHOW\n"
         "                      (a show file or a web page)\n"
         "  --force             replace an existing OUTPUT\n"
         "  --list FILE         print what a packaged file holds\n"
         "  -h, --help          print this text\n"
         "  --version           print the version\n";
}

}  // namespace pack
