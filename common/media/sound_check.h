// Whether a show's sound will play: the viewers write a sound that starts
// with "MThd" as a MIDI file and any other as an MP3 file, so a sound is
// checked with the decoder that will play it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace media {

// An MP3 sound must have MPEG audio frames that play for at least this long.
inline constexpr double kMinPlayableMs = 200;

// A kind of file as a sentence names it, in English and in German (UTF-8):
// "a WAV file", "eine WAV-Datei". Empty when nothing is known.
struct FileKind {
  std::string_view en;
  std::string_view de;
  bool known() const { return !en.empty(); }
};

// What `bytes` seem to be by their first bytes.
FileKind what_it_seems(std::string_view bytes);

// Why the viewers could not play a sound.
struct SoundProblem {
  enum class Why {
    None,            // they play it
    MidiUnreadable,  // a MIDI file that the MIDI reader cannot read
    NotPlayed,       // a kind of file the viewers do not play (`seems`)
    PlaysShort,      // MPEG audio that plays only `ms`
    NoAudio,         // no MPEG audio that plays
  };
  Why why = Why::None;
  FileKind seems;  // what the bytes seem to be
  int ms = 0;
  explicit operator bool() const { return why != Why::None; }
};

// Why the viewers could not play `bytes` as a show's sound. MIDI must be
// read by the media layer's MIDI reader; anything else must hold MPEG
// audio that the MP3 decoder plays for kMinPlayableMs.
SoundProblem sound_problem(std::string_view bytes);

// Milliseconds of MPEG audio that the MP3 decoder plays from `bytes`,
// counted up to `enough` (decoding stops there).
double mpeg_playable_ms(std::string_view bytes, double enough);

// Decodes the MPEG audio in `bytes` frame by frame into 16-bit samples,
// interleaved, handing each piece to `take(samples, frames, rate,
// channels)` until it returns false or the data ends. With `force_rate`
// above 0 every piece is stereo at that rate. A gapless tag's delay and
// padding are left out. False when nothing was decoded.
bool decode_mpeg(std::string_view bytes, long force_rate,
                 const std::function<bool(const std::int16_t*, size_t, long, int)>& take);

}  // namespace media
