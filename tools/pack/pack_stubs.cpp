/*
 * Finds the viewer executable to copy. A --stub path is used as given. Otherwise the kind — wide
 * or tall, named or chosen from the show or picture — is looked up first among the installed
 * viewers beside the packer, then, when the packer sits in a build tree, at that viewer's build
 * output.
 */
#include "pack_stubs.h"

#include <QDir>
#include <QFileInfo>

#include "installed_viewers.h"

namespace pack {
namespace {

const char* file_name(const std::string& kind) {
  return kind == "tall" ? show::kTallViewer : show::kWideViewer;
}

}  // namespace

QStringList stub_candidates(const std::string& kind, const QString& packer) {
  const char* name = file_name(kind);
  // The installed location is listed first, so it wins over a build tree.
  QStringList places{show::installed_viewer(packer, name)};
  // Two directories above the packer counts as a build tree when CMakeCache.txt is there; the tall
  // viewer is then in viewer_vertikal and the wide one in viewer.
  const QString build = QDir::cleanPath(QFileInfo(packer).absoluteDir().filePath("../.."));
  if (QFileInfo(build + "/CMakeCache.txt").isFile())
    places << build + (kind == "tall" ? "/viewer_vertikal/" : "/viewer/") + name;
  return places;
}

StubChoice choose_stub(const QString& stub_option, const std::string& kind, const QString& packer) {
  StubChoice c;
  // A path is returned without checking that it exists; read_part reports any failure later.
  if (!stub_option.isEmpty() && stub_option != "wide" && stub_option != "tall") {
    c.path = stub_option;
    return c;
  }
  c.kind = stub_option.isEmpty() ? kind : stub_option.toStdString();
  const QStringList places = stub_candidates(c.kind, packer);
  for (const QString& place : places)
    if (QFileInfo(place).isFile()) {
      c.path = place;
      return c;
    }
  c.error = "no " + c.kind + " viewer found (looked for '" +
            places.join("', '").toStdString() + "'); name one with --stub PATH";
  return c;
}

QString own_executable() { return show::own_program_file(); }

}  // namespace pack
