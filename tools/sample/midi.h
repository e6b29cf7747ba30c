// A small Standard MIDI File writer: a note list in, file bytes out.
//
// Zero or one track is written as format 0 (tempo, program change and notes
// in the single "MTrk"). Several tracks are written as format 1: a conductor track
// with the tempo first, then one "MTrk" per track. Every track ends at the
// song's end tick, so a trailing rest is part of the file's length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace midi {

// Largest value a variable-length quantity can hold (four bytes of 7 bits).
inline constexpr std::uint32_t kMaxVarLen = 0x0FFFFFFF;

struct Note {
  std::uint32_t start = 0;    // ticks from the start of the song
  std::uint32_t length = 1;   // ticks, at least 1
  std::uint8_t key = 60;      // 0..127, 60 is middle C
  std::uint8_t velocity = 80; // 1..127
};

struct Track {
  std::uint8_t channel = 0;  // 0..15; 9 is General MIDI percussion
  std::uint8_t program = 0;  // General MIDI program number, 0-based (0 = piano)
  std::vector<Note> notes;
};

struct Song {
  std::uint16_t ticks_per_quarter = 480;     // 1..0x7FFF
  std::uint32_t tempo_us_per_quarter = 500000;  // 1..0xFFFFFF, 500000 = 120 bpm
  // Where every track ends, in ticks. 0: where the last note ends.
  std::uint32_t end_tick = 0;
  std::vector<Track> tracks;
};

// The variable-length quantity of `value` (big-endian groups of 7 bits, the
// high bit set on all but the last byte). Throws std::invalid_argument above
// kMaxVarLen.
std::string encode_varlen(std::uint32_t value);

// The tick at which the song's tracks end: end_tick, or the end of the last
// note when end_tick is 0. Throws std::invalid_argument if a note ends after
// a non-zero end_tick.
std::uint32_t song_length_ticks(const Song& song);

// Playing time of the file write_smf() makes for `song`, in milliseconds.
// Exact: ticks * tempo / ticks_per_quarter / 1000, no rounding.
double duration_ms(const Song& song);

// The whole file. A song without tracks gives a format 0 file holding only
// the tempo: silence of song_length_ticks(). Throws std::invalid_argument on
// values out of range (channel, program, key, velocity, zero-length note,
// tempo, division, a note past end_tick).
std::string write_smf(const Song& song);

}  // namespace midi
