#include "sound_font.h"

#include <QFile>
#include <QFileInfo>

namespace media {
namespace {

constexpr const char* kRuntimeSoundFont = "/share/sounds/sf3/TimGM6mb.sf3";
constexpr const char* kSystemSoundFonts[] = {
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
};

}  // namespace

QByteArray sound_font() {
  const QByteArray runtime = qgetenv("TORMELIN_RUNTIME");
  if (runtime.startsWith('/')) {
    const QByteArray carried = runtime + kRuntimeSoundFont;
    if (QFileInfo(QFile::decodeName(carried)).isFile()) return carried;
  }
  for (const char* path : kSystemSoundFonts)
    if (QFileInfo(QString::fromLatin1(path)).isFile()) return path;
  return {};
}

}  // namespace media
