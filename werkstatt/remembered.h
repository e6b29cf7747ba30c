// What the Werkstatt remembers from one start to the next: the folder last
// worked in and the files last opened or saved, in a settings file of the
// user's own ($XDG_CONFIG_HOME/tormelin/werkstatt.conf).
#pragma once

#include <QString>
#include <QStringList>

namespace werkstatt {

inline constexpr int kRecentFiles = 8;  // files listed under "Zuletzt geöffnet"

// The most recent first, each once, at most kRecentFiles.
QStringList with_recent(QStringList recent, const QString& path);

class Remembered {
 public:
  // Reads what is kept in the settings file at `file`; an empty name keeps
  // nothing from one start to the next.
  explicit Remembered(QString file);

  const QStringList& recent() const { return recent_; }
  // The folder the file dialogs open in: the last one worked in, while it
  // is there; empty otherwise.
  QString folder() const;

  // `path` was opened or saved: first in the list, its folder the last one.
  void used(const QString& path);
  void forget(const QString& path);  // out of the list
  void forget_all();

 private:
  void keep() const;

  QString file_;
  QStringList recent_;
  QString folder_;
};

// Where the settings file is by the desktop's rules.
QString settings_file();

}  // namespace werkstatt
