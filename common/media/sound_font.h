// The General MIDI SoundFont every tune is played with.
#pragma once

#include <QByteArray>

namespace media {

// The SoundFont for MIDI, the first one present: the portable runtime's (in
// the folder that TORMELIN_RUNTIME names), then the system's. Empty when
// there is none.
QByteArray sound_font();

}  // namespace media
