/*
 * Finds a viewer in the install's lib/tormelin folder beside the running program's bin folder,
 * which Linux's /proc/self/exe link names.
 */
#include "installed_viewers.h"

#include <QDir>
#include <QFileInfo>

namespace show {

QString installed_viewer(const QString& program_file, const char* name) {
  const QDir bin = QFileInfo(program_file).absoluteDir();
  return QDir::cleanPath(bin.filePath(QStringLiteral("../lib/tormelin/") + name));
}

QString own_program_file() { return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(); }

}  // namespace show
