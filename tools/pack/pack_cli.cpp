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
  out << listing.text;
  if (!listing.error.empty())
    return refuse(err, listing.error);
  return kExitOk;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const ParsedArgs parsed = parse_args(args);
  if (!parsed.error.empty()) {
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
  PackOptions options = c.pack;
  const StubChoice stub = choose_stub(options.stub, options.picture, own_executable());
  if (!stub.error.empty())
    return refuse(err, stub.error);
  options.stub = stub.path;
  const PackResult result = make_package(options);
  if (!result.error.empty())
    return refuse(err, result.error);
  if (!stub.kind.empty())
    out << "using the " << stub.kind << " viewer '" << one_line(stub.path.toStdString()) << "'\n";
  out << one_line(result.summary) << '\n';
  return kExitOk;
}

}  // namespace pack
