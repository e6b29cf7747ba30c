#include "window_parts.h"

#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "launcher_env.h"
#include "payload.h"
#include "web_show.h"

namespace werkstatt {
namespace {

// What the viewers' own bars take of the screen, pixels: the wide viewer's
// tool bar below the picture, the tall viewer's side strip and margin.
constexpr int kToolBar = 41;
constexpr int kSideStrip = 40 + 10;

}  // namespace
// The desktop's environment for programs the Werkstatt starts for the
// maker (the browser): without what the portable launcher set for the
// Werkstatt's own libraries and plugins.
QProcessEnvironment desktop_environment() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (env.contains(QStringLiteral("TORMELIN_RUNTIME")))
    for (const char* name : launcher::kLauncherVariables)
      env.remove(QString::fromLatin1(name));
  return env;
}

// A new folder of the user's own (mode 0700) in the temporary directory,
// its name starting with `prefix`; empty when none can be made.
QString private_folder(const char* prefix) {
  const QByteArray temp = payload::TempDir();
  QByteArray dir = temp + prefix + "XXXXXX";
  if (temp.isEmpty() || !::mkdtemp(dir.data()))
    return {};
  return QFile::decodeName(dir);
}

// The part of a picture of `size` that a viewer of `kind` shows at its
// smallest size on a small screen, where a popup must fit: at least as wide
// (wide shows) or as high (tall shows) as the screen.
QSize small_screen_part(QSize size, Kind kind) {
  const QSize screen(kSmallScreen.width(), kSmallScreen.height() - kDesktopTakes);
  if (size.isEmpty())
    return screen;
  const double scale = kind == Kind::Wide ? std::max(1.0, double(screen.width()) / size.width())
                                          : std::max(1.0, double(screen.height()) / size.height());
  return QSize(std::min(screen.width(), int(size.width() * scale)),
               std::min(screen.height(), int(size.height() * scale)));
}

// What the maker should know before a picture of `size` goes into a web page.
QString page_size_note(QSize size) {
  const QSize page = show::web_size(size);
  if (page == size)
    return {};
  return QStringLiteral("Das Bild hat %1 Megapixel. Browser brauchen für so große Bilder viele "
                        "Sekunden und Gigabytes: die Webseite zeigt es mit %2 Megapixeln (%3 x %4 "
                        "Pixel). Die Show selbst behält das ganze Bild.")
      .arg(std::llround(static_cast<double>(size.width()) * size.height() / 1e6))
      .arg(show::kWebMaxPixels / 1000000)
      .arg(page.width())
      .arg(page.height());
}

QRect start_view(QSize size, Kind kind, QSize screen) {
  if (kind == Kind::Wide) {
    const int room = screen.height() - kDesktopTakes - kToolBar;
    if (size.height() <= room)
      return QRect(QPoint(0, 0), size);
    return QRect(0, (size.height() - room) / 2, size.width(), room);
  }
  const int room = screen.width() - kSideStrip;
  if (size.width() <= room)
    return QRect(QPoint(0, 0), size);
  return QRect((size.width() - room) / 2, 0, room, size.height());
}

QString size_text(double bytes) {
  const QLocale german(QLocale::German, QLocale::Germany);
  if (bytes < 1000 * 1024)
    return QStringLiteral("%1 KB").arg(std::llround(std::ceil(bytes / 1024)));
  return german.toString(bytes / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

QString length_text(double seconds) {
  const long long s = std::llround(seconds);
  return QStringLiteral("%1:%2 min").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace werkstatt
