// Where the Werkstatt takes the viewers from that it puts in front of a
// show's package.
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

#include "show_io.h"
#include "show_model.h"

namespace werkstatt {

// A viewer's bytes, mapped from its file (see show::MappedFile): they stay
// valid as long as `file` lives.
struct StubRead {
  show::MappedFile file;
  std::string_view bytes;
  QString error;  // German; empty on success
};

class Stubs {
 public:
  virtual ~Stubs() = default;
  // The viewer of `kind`, without a package.
  virtual StubRead read(Kind kind) const = 0;
  // The kind of the viewer `stub` when it is one of ours.
  virtual std::optional<Kind> kind_of(std::string_view stub) const = 0;
};

// The viewers as files: `wide` and `tall` name them.
class FileStubs : public Stubs {
 public:
  FileStubs(QString wide, QString tall) : wide_(std::move(wide)), tall_(std::move(tall)) {}
  StubRead read(Kind kind) const override;
  std::optional<Kind> kind_of(std::string_view stub) const override;

 private:
  QString wide_, tall_;
};

// The viewers made from a portable launcher's file (the one that started
// the Werkstatt): copies of it with the program field set to the viewer.
class LauncherStubs : public Stubs {
 public:
  explicit LauncherStubs(QString launcher) : launcher_(std::move(launcher)) {}
  StubRead read(Kind kind) const override;
  std::optional<Kind> kind_of(std::string_view stub) const override;

 private:
  QString launcher_;
};

// Sets the program field of the launcher `bytes` to `program` in place;
// false, nothing changed, when it has no single program field or the name
// does not fit.
bool set_program(char* bytes, size_t size, const char* program);
// `launcher` with its program field set to `program`; empty when it has
// no single program field.
std::string with_program(std::string launcher, const char* program);

// The stubs the Werkstatt uses: from the launcher that started it, or (a
// development build) those of the build tree.
const Stubs& own_stubs();

// The installed viewers for an installed Werkstatt (<prefix>/lib/tormelin/);
// otherwise the stubs of the build tree: the portable stubs where they are built,
// else the development viewers.
const Stubs& build_stubs();

// The Werkstatt as one web page: the installed one
// (<prefix>/share/tormelin/Tormelin-Werkstatt.html), else the build tree's;
// empty when there is none (a portable Werkstatt carries none).
QString maker_page();

}  // namespace werkstatt
