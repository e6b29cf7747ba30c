// The background sound of a viewer window, shared by both programs: the
// window owns the sound button and the sound timer, these do the work of
// its `play_sound` method and of the two handlers.
//
// The timer's enabled flag is the whole state: enabled means the sound is
// meant to play and is restarted at its end, disabled that the user stopped
// it.
#pragma once

#include <QByteArray>

#include "toolkit.h"

namespace media {

// Closes whatever is open, then plays the program's MIDI file, or failing
// that its MP3 file: shows the button, opens, plays from 0, enables the
// timer. Without either file nothing else changes.
// `program_name` as the file system has it.
void sound_play(tk::Button* cmdPlay, tk::Timer& tmrSound, const QByteArray& program_name);

// The timer's tick: at (or past) its end the medium plays again from 0.
void sound_tick();

// The button's click: stops; an enabled timer is disabled (the sound stays
// off), a disabled one is enabled after playing again from 0.
void sound_click(tk::Timer& tmrSound);

}  // namespace media
