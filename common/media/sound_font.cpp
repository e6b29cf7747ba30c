/*
 * Returns the path of the first SoundFont file found: under the absolute folder named by
 * TORMELIN_RUNTIME, the compressed file before the uncompressed, then fixed system paths; empty
 * when none exists.
 */
#include "sound_font.h"

#include <QFile>
#include <QFileInfo>

namespace media {
namespace {

// The runtime carries one of these (SF3: the same instruments compressed).
constexpr const char* kRuntimeSoundFonts[] = {
    "/share/sounds/sf3/TimGM6mb.sf3",
    "/share/sounds/sf2/TimGM6mb.sf2",
};
constexpr const char* kSystemSoundFonts[] = {
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
};

}  // namespace

QByteArray sound_font() {
  const QByteArray runtime = qgetenv("TORMELIN_RUNTIME");
  // A relative or unset value is ignored.
  if (runtime.startsWith('/')) {
    for (const char* font : kRuntimeSoundFonts) {
      const QByteArray carried = runtime + font;
      if (QFileInfo(QFile::decodeName(carried)).isFile()) return carried;
    }
  }
  for (const char* path : kSystemSoundFonts)
    if (QFileInfo(QString::fromLatin1(path)).isFile()) return path;
  return {};
}

}  // namespace media
