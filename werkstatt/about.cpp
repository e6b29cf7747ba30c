/*
 * Builds the about box's texts. The German description carries the version, and Tormelin's licence
 * is read from a Qt resource. The list of carried licences is looked for first in the portable
 * runtime's folder and then as an installed file.
 */
#include "about.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "tormelin_version.h"

namespace werkstatt {
namespace {

constexpr const char* kRuntimeList = "share/licences.txt";  // in the portable runtime
constexpr const char* kInstalledList = "/usr/share/doc/tormelin/copyright";

QString file_text(const QString& path) {
  QFile f(path);
  // A file that cannot be opened gives an empty string, so a missing runtime list falls through to
  // the next source.
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

QString about_text() {
  return QStringLiteral("Tormelin-Werkstatt %1\n\n"
                        "Macht und ändert Tormelin-Shows: Panoramabilder mit Hotspots und Klang, "
                        "als Programm oder als Webseite.\n\n"
                        "Tormelins eigener Code steht unter der MIT-Lizenz. Ihren Wortlaut und die "
                        "Lizenzen der Teile, die das Programm mitbringt, zeigt „Details“.")
      .arg(QStringLiteral(TORMELIN_VERSION));
}

QString own_licence() { return file_text(QStringLiteral(":/werkstatt/LICENSE")); }

QString carried_licences() {
  const QByteArray runtime = qgetenv("TORMELIN_RUNTIME");
  // An unset or empty TORMELIN_RUNTIME skips the runtime list entirely.
  if (!runtime.isEmpty())
    if (const QString list = file_text(QDir(QFile::decodeName(runtime)).filePath(QString::fromLatin1(kRuntimeList)));
        !list.isEmpty())
      return list;
  // An installed program gets only a sentence naming the file, not the file's content.
  if (QFileInfo(QString::fromLatin1(kInstalledList)).isFile())
    return QStringLiteral("Die Lizenzen der Teile, die das Programm mitbringt, stehen in %1.")
        .arg(QString::fromLatin1(kInstalledList));
  return {};
}

}  // namespace werkstatt
