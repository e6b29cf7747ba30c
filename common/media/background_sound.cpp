#include "background_sound.h"

#include <sys/stat.h>

#include <cerrno>

#include "mci.h"
#include "payload.h"

namespace media {
namespace {

// An ordinary file is there. A test that cannot be made (anything but
// absence) counts as met: the open after it simply fails.
bool sound_present(const QByteArray& path) {
  if (path.isEmpty()) return false;  // no temporary directory, no file
  struct stat st {};
  if (::stat(path.constData(), &st) == 0) return S_ISREG(st.st_mode);
  return errno != ENOENT && errno != ENOTDIR;
}

}  // namespace

void sound_play(tk::Button* cmdPlay, tk::Timer& tmrSound, const QByteArray& program_name) {
  mci_stop();
  mci_close();
  for (const char* suffix : {payload::kMidiSuffix, payload::kOtherSoundSuffix}) {
    const QByteArray path = payload::temp_file(program_name, suffix);
    if (sound_present(path)) {
      cmdPlay->setVisible(true);
      mci_open(path);
      mci_play_from(0);
      tmrSound.setEnabled(true);
      return;
    }
  }
}

void sound_tick() {
  const std::int32_t length = mci_length();
  const std::int32_t position = mci_position();
  if (position >= length) mci_play_from(0);
}

void sound_click(tk::Timer& tmrSound) {
  mci_stop();
  if (tmrSound.Enabled()) {
    tmrSound.setEnabled(false);
  } else {
    mci_play_from(0);
    tmrSound.setEnabled(true);
  }
}

}  // namespace media
