/*
 * Keeps the recent-file list and the last folder in an INI settings file. The constructor reads
 * and filters both, and `used`, `forget` and `forget_all` each write them back at once through
 * `keep`. An empty file name turns off both the reading and the writing, so the list then lasts
 * only while the program runs.
 */
#include "remembered.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <utility>

namespace werkstatt {
namespace {

constexpr const char* kRecentKey = "recent";
constexpr const char* kFolderKey = "folder";

}  // namespace

// Moves `path` to the front, dropping any earlier copy, then trims the tail: with eight paths
// kept, a ninth new one pushes out the oldest.
QStringList with_recent(QStringList recent, const QString& path) {
  recent.removeAll(path);
  recent.prepend(path);
  while (recent.size() > kRecentFiles)
    recent.removeLast();
  return recent;
}

Remembered::Remembered(QString file) : file_(std::move(file)) {
  if (file_.isEmpty())
    return;
  const QSettings s(file_, QSettings::IniFormat);
  // Entries read from the file are filtered: empty ones and duplicates are skipped and the list
  // stops at kRecentFiles, so an edited file cannot grow it.
  for (const QString& path : s.value(QString::fromLatin1(kRecentKey)).toStringList())
    if (!path.isEmpty() && recent_.size() < kRecentFiles && !recent_.contains(path))
      recent_ << path;
  folder_ = s.value(QString::fromLatin1(kFolderKey)).toString();
}

QString Remembered::folder() const {
  return !folder_.isEmpty() && QFileInfo(folder_).isDir() ? folder_ : QString();
}

void Remembered::used(const QString& path) {
  const QFileInfo info(path);
  recent_ = with_recent(recent_, info.absoluteFilePath());
  folder_ = info.absolutePath();
  keep();
}

void Remembered::forget(const QString& path) {
  recent_.removeAll(path);
  keep();
}

void Remembered::forget_all() {
  recent_.clear();
  keep();
}

void Remembered::keep() const {
  if (file_.isEmpty())
    return;
  QSettings s(file_, QSettings::IniFormat);
  s.setValue(QString::fromLatin1(kRecentKey), recent_);
  s.setValue(QString::fromLatin1(kFolderKey), folder_);
}

QString settings_file() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
      .filePath(QStringLiteral("tormelin/werkstatt.conf"));
}

}  // namespace werkstatt
