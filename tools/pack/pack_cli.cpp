/*
 * Runs the command: it parses the arguments, prints the refusal and the usage text on a usage
 * error, and otherwise dispatches to help, version, listing or packing. Every refusal goes to err
 * as one line with the tool's prefix and returns kExitRefused, while notes and the summary go to
 * out.
 */
#include "pack_cli.h"

#include "pack_args.h"
#include "pack_build.h"
#include "pack_list.h"
#include "pack_stubs.h"
#include "tormelin_version.h"

namespace pack {
namespace {

constexpr const char* kPrefix = "tormelin-pack: ";

// Messages quote paths and arguments; keep them on one line.
std::string one_line(std::string text) {
  // Each CR or LF becomes a space, so "a\r\nb" becomes "a  b".
  for (char& c : text)
    if (c == '\n' || c == '\r')
      c = ' ';
  return text;
}

int refuse(std::ostream& err, const std::string& message) {
  err << kPrefix << one_line(message) << '\n';
  return kExitRefused;
}

int list(const QString& path, std::ostream& out, std::ostream& err) {
  const Listing listing = list_package(path);
  // The listing text is printed even when there is an error, so the parts read before any damage
  // are still shown.
  out << listing.text;
  if (!listing.error.empty())
    return refuse(err, listing.error);
  return kExitOk;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const ParsedArgs parsed = parse_args(args);
  if (!parsed.error.empty()) {
    // The refusal line comes first, then the usage text on the same stream.
    refuse(err, parsed.error);
    err << usage_text();
    return kExitRefused;
  }
  const Command& c = parsed.command;
  switch (c.mode) {
    case Mode::Help:
      out << usage_text();
      return kExitOk;
    case Mode::Version:
      out << "tormelin-pack " << TORMELIN_VERSION << '\n';
      return kExitOk;
    case Mode::List:
      return list(c.list_file, out, err);
    case Mode::Pack:
      break;
  }
  // Passing this program's own file lets the stub search look beside it.
  const PackResult result = make_package(c.pack, own_executable());
  if (!result.error.empty())
    return refuse(err, result.error);
  for (const std::string& note : result.notes)
    out << one_line(note) << '\n';
  out << one_line(result.summary) << '\n';
  return kExitOk;
}

}  // namespace pack
