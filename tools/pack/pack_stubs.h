// Which viewer a show is made from when --stub names none or names one by
// its kind: the viewers that belong to this packer, found from the
// packer's own file. Installed, they lie in <prefix>/lib/tormelin/ beside
// <prefix>/bin/tormelin-pack; in a build tree (<build>/tools/pack/, with
// <build>/CMakeCache.txt) they are <build>/viewer/Tormelin and
// <build>/viewer_vertikal/Tormelin-vertikal.
#pragma once

#include <QString>
#include <QStringList>

#include <string>

namespace pack {

struct StubChoice {
  QString path;        // the stub to copy; empty when none was found
  std::string kind;    // "wide" or "tall"; empty when --stub gave a path
  std::string error;   // why none was found
};

// The stub for `stub_option` (empty, "wide", "tall" or a path, which is
// taken as it is); without one, the viewer of `kind` ("wide" or "tall").
// `packer` is the packer's own file.
StubChoice choose_stub(const QString& stub_option, const std::string& kind, const QString& packer);

// The places where the viewer of `kind` is looked for, first found wins.
QStringList stub_candidates(const std::string& kind, const QString& packer);

// The running packer's own file.
QString own_executable();

}  // namespace pack
