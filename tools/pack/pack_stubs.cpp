#include "pack_stubs.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include "installed_viewers.h"

namespace pack {
namespace {

const char* file_name(const std::string& kind) {
  return kind == "tall" ? show::kTallViewer : show::kWideViewer;
}

// "tall" when the picture is taller than wide as the viewers show it (a
// photo's orientation applied), else "wide". Only the header is read.
std::string kind_of_picture(const QString& picture) {
  QImageReader reader(picture);
  QSize size = reader.size();
  if (reader.transformation() & QImageIOHandler::TransformationRotate90)
    size.transpose();
  return size.isValid() && size.height() > size.width() ? "tall" : "wide";
}

}  // namespace

QStringList stub_candidates(const std::string& kind, const QString& packer) {
  const char* name = file_name(kind);
  QStringList places{show::installed_viewer(packer, name)};
  const QString build = QDir::cleanPath(QFileInfo(packer).absoluteDir().filePath("../.."));
  if (QFileInfo(build + "/CMakeCache.txt").isFile())
    places << build + (kind == "tall" ? "/viewer_vertikal/" : "/viewer/") + name;
  return places;
}

StubChoice choose_stub(const QString& stub_option, const QString& picture, const QString& packer) {
  StubChoice c;
  if (!stub_option.isEmpty() && stub_option != "wide" && stub_option != "tall") {
    c.path = stub_option;
    return c;
  }
  c.kind = stub_option.isEmpty() ? kind_of_picture(picture) : stub_option.toStdString();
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
