/*
 * Supplies the viewer stubs from one of two sources. FileStubs reads each viewer from its own file
 * and recognises a stub by comparing its size and then all its bytes. LauncherStubs maps the
 * launcher's own file and rewrites its program field to name the wanted viewer, and it recognises
 * a stub by the name in that field. field_at, set_program and with_program find and write that
 * field. own_stubs and build_stubs each build their source once, as a function-local static.
 */
#include "stubs.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "installed_viewers.h"
#include "payload.h"
#include "program_field.h"
#include "show_io.h"

namespace werkstatt {

StubRead FileStubs::read(Kind kind) const {
  // Any kind other than Tall reads wide_.
  const QString& path = kind == Kind::Tall ? tall_ : wide_;
  StubRead r;
  r.file = show::map_regular_file(path);
  // On an error, bytes stays empty, so callers look at error before using bytes.
  if (!r.file.error().empty())
    r.error = QStringLiteral("Der Viewer „%1“ kann nicht gelesen werden: %2")
                  .arg(path, r.file.error().de);
  else
    r.bytes = r.file.bytes();
  return r;
}

std::optional<Kind> FileStubs::kind_of(std::string_view stub) const {
  // Wide is tried first, so if both files hold the same bytes the answer is Wide.
  for (Kind k : {Kind::Wide, Kind::Tall}) {
    const QString& path = k == Kind::Tall ? tall_ : wide_;
    // The cheap size check comes first, so a file of another size is never mapped; a file that
    // cannot be read then fails at read's error check.
    if (QFileInfo(path).size() != static_cast<qint64>(stub.size()))
      continue;
    if (const StubRead r = read(k); r.error.isEmpty() && r.bytes == stub)
      return k;
  }
  return std::nullopt;
}

namespace {

std::string program_tag() {
  return std::string(portable::kProgramTagHead) + portable::kProgramTagTail;
}

// Where the program field starts: npos unless its tag occurs exactly once.
size_t field_at(std::string_view bytes) {
  const std::string tag = program_tag();
  const size_t at = bytes.find(tag);
  // There is no field when the tag is missing, when it occurs a second time, or when the whole
  // field would run past the end of the bytes.
  if (at == std::string_view::npos || bytes.find(tag, at + 1) != std::string_view::npos ||
      at + portable::kProgramFieldSize > bytes.size())
    return std::string_view::npos;
  return at;
}

}  // namespace

bool set_program(char* bytes, size_t size, const char* program) {
  const size_t at = field_at(std::string_view(bytes, size));
  // The tag plus the name must be strictly shorter than the field, so at least one NUL follows the
  // name; kind_of needs that NUL to find where the name ends.
  std::string field = program_tag() + program;
  if (at == std::string_view::npos || field.size() >= portable::kProgramFieldSize)
    return false;
  // The field is padded with NULs to its full size, so a longer old name is overwritten
  // completely.
  field.resize(portable::kProgramFieldSize, '\0');
  std::copy(field.begin(), field.end(), bytes + at);
  return true;
}

std::string with_program(std::string launcher, const char* program) {
  // On failure the result is an empty string, not the unchanged launcher.
  return set_program(launcher.data(), launcher.size(), program) ? launcher : std::string();
}

StubRead LauncherStubs::read(Kind kind) const {
  StubRead r;
  r.file = show::map_regular_file(launcher_);
  if (!r.file.error().empty()) {
    r.error = QStringLiteral("Die eigene Programmdatei kann nicht gelesen werden: %1")
                  .arg(r.file.error().de);
    return r;
  }
  // The field is changed in this process's copy of its page only.
  if (!set_program(r.file.data(), r.file.bytes().size(),
                   kind == Kind::Tall ? portable::kTallViewer : portable::kWideViewer)) {
    r.error = QStringLiteral("Die eigene Programmdatei ist kein tragbarer Starter.");
    return r;
  }
  // bytes is taken after set_program, so it shows the rewritten field.
  r.bytes = r.file.bytes();
  return r;
}

std::optional<Kind> LauncherStubs::kind_of(std::string_view stub) const {
  const size_t at = field_at(stub);
  if (at == std::string_view::npos)
    return std::nullopt;
  const std::string_view field = stub.substr(at + program_tag().size());
  // The name runs up to the first NUL; for example, the tag followed by "X\0\0" gives the name
  // "X".
  const std::string_view name = field.substr(0, field.find('\0'));
  if (name == portable::kTallViewer)
    return Kind::Tall;
  if (name == portable::kWideViewer)
    return Kind::Wide;
  return std::nullopt;
}

const Stubs& own_stubs() {
  // A negative descriptor means there is no carrier, so the build-tree or installed stubs are used
  // instead.
  if (payload::carrier_fd() < 0)
    return build_stubs();
  static const LauncherStubs stubs(QString::fromStdString(payload::own_file_link()));
  return stubs;
}

const Stubs& build_stubs() {
  // An installed Werkstatt takes the installed viewers.
  static const FileStubs stubs = [] {
    const QString self = show::own_program_file();
    const QString wide = show::installed_viewer(self, show::kWideViewer);
    const QString tall = show::installed_viewer(self, show::kTallViewer);
    // Both viewers must be regular files; if either is missing, both paths fall back to the build
    // tree, so the two sources are never mixed.
    if (QFileInfo(wide).isFile() && QFileInfo(tall).isFile())
      return FileStubs(wide, tall);
    return FileStubs(QStringLiteral(TORMELIN_BUILD_STUB_WIDE),
                     QStringLiteral(TORMELIN_BUILD_STUB_TALL));
  }();
  return stubs;
}

QString maker_page() {
  if (payload::carrier_fd() >= 0)
    return {};
  const QString self = show::own_program_file();
  const QString installed = QDir::cleanPath(QFileInfo(self).absolutePath() +
                                            QStringLiteral("/../share/tormelin/Tormelin-Werkstatt.html"));
  // cleanPath resolves the "..", and the installed page wins when both pages exist; an empty
  // build-tree path is skipped.
  for (const QString& page : {installed, QStringLiteral(TORMELIN_BUILD_MAKER_PAGE)})
    if (!page.isEmpty() && QFileInfo(page).isFile())
      return page;
  return {};
}

}  // namespace werkstatt
