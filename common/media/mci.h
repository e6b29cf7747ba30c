// The media layer: one medium at a time, played in the background.
//
// The operations keep the contract of the window forms' sound code:
// - one medium is open at a time, under one name; opening while one is open
//   does nothing (close first);
// - positions and lengths are milliseconds, signed 32-bit;
// - play returns at once, the medium plays on by itself;
// - the status queries read 0 when nothing is open;
// - nothing is reported (but why the audio output did not open, see
//   mci_output_problem) and no exception leaves an operation: what
//   fails is skipped (an unreadable file, a format without a player, a
//   machine without an audio device).
// At its end a medium stops by itself and its position reads its length.
//
// Only the user-interface thread calls these. The audio output is opened at
// the first mci_open and stays open until the program ends, or until
// mci_release_output.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <optional>

namespace media {

// Opens the media file at `path` (a native path: any bytes, blanks too) with
// the player of its device type; the medium stands at position 0, stopped.
// Lets pending events through twice (after opening, and after the time
// format is set), so due timer and mouse handlers run inside.
void mci_open(const QByteArray& path);
// The same for a path given as text.
inline void mci_open(const QString& path) { mci_open(QFile::encodeName(path)); }

// Plays the open medium from `position_ms` without waiting. A position
// outside the medium plays nothing.
void mci_play_from(std::int32_t position_ms);

// Stops playing; the position stays where it was.
void mci_stop();

// Stops and releases the medium (and its file).
void mci_close();

// Closes the audio output, and the medium with it; the next mci_open opens
// it again (or tries to, after it could not be opened). For a program that plays only now and then: an open output
// plays silence to the sound card or server all along.
void mci_release_output();

// Why the audio output could not be opened at the last try (the audio
// library's own words, maybe empty); nothing when it is open or was not
// tried. The one thing the layer tells: a program asked to play needs to
// say why nothing sounds.
std::optional<QString> mci_output_problem();

// Current position and length of the open medium in ms; 0 when none is open.
std::int32_t mci_position();
std::int32_t mci_length();

// Device type by the extension after the last '.', compared in lower case:
// "Sequencer" for mid/midi, "waveaudio" for wav, "MPEGVideo" for any other
// (also an empty one); empty text when the name has no '.' at all.
QString mci_device_type(const QString& file_name);

// Milliseconds as a status query returns them: nearest integer, ties to
// even; NaN reads 0, values beyond 32 bits are clamped.
std::int32_t mci_round_ms(double ms);

}  // namespace media
