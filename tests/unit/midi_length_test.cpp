// The playing time of MIDI files read from their bytes: files of the project's
// MIDI writer against its exact duration, and hand-made files for what the
// writer never writes, good and broken.
#include "midi_length.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "midi.h"
#include "tune.h"

using media::midi_from_ms;
using media::midi_length_ms;

namespace {

midi::Song song(std::uint16_t tpq, std::uint32_t tempo, std::uint32_t end_tick,
                std::vector<midi::Track> tracks) {
  midi::Song s;
  s.ticks_per_quarter = tpq;
  s.tempo_us_per_quarter = tempo;
  s.end_tick = end_tick;
  s.tracks = std::move(tracks);
  return s;
}

TEST(MidiLength, WrittenSongsLastExactlyTheirDuration) {
  const midi::Track piano{0, 0, {{0, 480, 60, 90}, {480, 240, 64, 90}}};
  const midi::Track bass{1, 32, {{0, 960, 36, 80}}};
  const struct {
    const char* what;
    midi::Song song;
  } cases[] = {
      {"notes only", song(480, 500000, 0, {piano})},
      {"a closing rest", song(480, 500000, 2400, {piano})},
      {"two tracks and a rest", song(480, 416667, 1920, {piano, bass})},
      {"coarse division, slow tempo", song(96, 1000000, 0, {{0, 0, {{0, 96, 60, 90}}}})},
      {"no track: silence", song(480, 500000, 960, {})},
      {"the sample tune", sample::sample_tune()},
  };
  for (const auto& c : cases) {
    const std::string bytes = midi::write_smf(c.song);
    const std::optional<double> ms = midi_length_ms(bytes);
    ASSERT_TRUE(ms.has_value()) << c.what;
    EXPECT_NEAR(*ms, midi::duration_ms(c.song), 1e-6) << c.what;
  }
}

// ---- hand-made files

std::string be(std::uint32_t v, int bytes) {
  std::string s;
  for (int i = bytes - 1; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return s;
}
std::string header(int format, int tracks, std::uint32_t division) {
  return "MThd" + be(6, 4) + be(static_cast<std::uint32_t>(format), 2) +
         be(static_cast<std::uint32_t>(tracks), 2) + be(division, 2);
}
std::string track(const std::string& events) {
  return "MTrk" + be(static_cast<std::uint32_t>(events.size()), 4) + events;
}
// A delta time (below 128) and the event's bytes.
std::string ev(int delta, const std::string& bytes) {
  return std::string(1, static_cast<char>(delta)) + bytes;
}
std::string tempo(std::uint32_t us) { return "\xFF\x51\x03" + be(us, 3); }
const std::string kEnd("\xFF\x2F\x00", 3);
const std::string kNoteOn = "\x90\x3C\x50";

TEST(MidiLength, HandMadeFiles) {
  const struct {
    const char* what;
    std::string bytes;
    std::optional<double> ms;
  } cases[] = {
      // 96 ticks a quarter at the default 120 bpm: 1 tick = 5.2083 ms.
      {"default tempo", header(0, 1, 96) + track(ev(96, kEnd)), 500.0},
      // A tempo change in the second track applies to the first one too.
      {"tempo change in another track",
       header(1, 2, 96) + track(ev(0, tempo(500000)) + ev(96, kNoteOn) + ev(96, kEnd)) +
           track(ev(96, tempo(250000)) + ev(0, kEnd)),
       750.0},
      {"running status, then sysex and other meta events",
       header(0, 1, 96) +
           track(ev(0, kNoteOn) + ev(48, "\x3E\x50") + ev(48, std::string("\x3C\x00", 2)) +
                 ev(0, "\xF0\x03\x7E\x09\xF7") + ev(0, "\xFF\x03\x04Lied") + ev(96, kEnd)),
       1000.0},
      {"program change and pressure have one data byte",
       header(0, 1, 96) + track(ev(0, "\xC0\x05") + ev(0, "\xD0\x40") + ev(96, kEnd)), 500.0},
      // 25 frames a second, 40 ticks a frame: a tick is a millisecond.
      {"SMPTE division", header(0, 1, 0xE728) + track(ev(100, tempo(1)) + ev(50, kEnd)), 150.0},
      {"the longest track counts",
       header(1, 2, 96) + track(ev(96, kEnd)) + track(ev(96, kNoteOn) + ev(96, kEnd)), 1000.0},
      {"unknown chunks are skipped",
       header(0, 1, 96) + "XFIR" + be(3, 4) + "abc" + track(ev(96, kEnd)), 500.0},
      {"a header longer than six bytes",
       "MThd" + be(8, 4) + be(0, 2) + be(1, 2) + be(96, 2) + "xx" + track(ev(96, kEnd)), 500.0},
      // Broken tracks end at their last readable event.
      {"cut off after a note",
       (header(0, 1, 96) + track(ev(96, kNoteOn) + ev(96, kEnd))).substr(0, 14 + 8 + 4), 500.0},
      // A meta event cancels the running status.
      {"a data byte with no status before it",
       header(0, 1, 96) +
           track(ev(0, kNoteOn) + ev(96, "\xFF\x01\x01x") + ev(96, "\x3C\x40") + ev(96, kEnd)),
       500.0},
      {"a system message that has no place in a file",
       header(0, 1, 96) + track(ev(96, kNoteOn) + ev(96, "\xF8") + ev(96, kEnd)), 500.0},
      {"a delta time longer than four bytes",
       header(0, 1, 96) + track(ev(96, kNoteOn) + std::string("\x81\x81\x81\x81\x01", 5) + kEnd),
       500.0},
      // No length at all.
      {"empty", "", std::nullopt},
      {"a WAV file", "RIFF" + be(36, 4) + "WAVEfmt ", std::nullopt},
      {"a header without a track", header(0, 1, 96), std::nullopt},
      {"a header too short", "MThd" + be(5, 4) + be(0, 2) + be(1, 2) + "\x60", std::nullopt},
      {"division 0", header(0, 1, 0) + track(ev(96, kEnd)), std::nullopt},
      {"SMPTE with 0 ticks a frame", header(0, 1, 0xE700) + track(ev(96, kEnd)), std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<double> ms = midi_length_ms(c.bytes);
    ASSERT_EQ(ms.has_value(), c.ms.has_value()) << c.what;
    if (ms) {
      EXPECT_NEAR(*ms, *c.ms, 1e-9) << c.what;
    }
  }
}

// A song from a position on: notes before it dropped, what sets the scene
// moved to its start, the rest shifted; running status written out.
TEST(MidiFrom, CutsTheSongAtThePosition) {
  const std::string off("\x80\x3C\x00", 3);
  const std::string on2 = "\x90\x40\x40";
  const std::string program = "\xC0\x0C";
  // 96 ticks a quarter at 120 bpm: 1 tick = 5.2083 ms; 1500 ms in all.
  const std::string song = header(0, 1, 96) + track(ev(0, program) + ev(0, kNoteOn) + ev(96, off) +
                                                    ev(0, on2) + ev(96, std::string("\x40\x00", 2)) +
                                                    ev(96, kEnd));
  const std::string on2_end("\x90\x40\x00", 3);
  const struct {
    const char* what;
    double ms;
    std::string expected;
  } cases[] = {
      {"from the start: the same events", 0,
       header(0, 1, 96) + track(ev(0, program) + ev(0, kNoteOn) + ev(96, off) + ev(0, on2) +
                                ev(96, on2_end) + ev(96, kEnd))},
      {"inside the first note: it is gone, its end stays", 250,
       header(0, 1, 96) +
           track(ev(0, program) + ev(48, off) + ev(0, on2) + ev(96, on2_end) + ev(96, kEnd))},
      {"on an event: it stays", 500,
       header(0, 1, 96) +
           track(ev(0, program) + ev(0, off) + ev(0, on2) + ev(96, on2_end) + ev(96, kEnd))},
      {"past the end: the scene and the end of track", 2000,
       header(0, 1, 96) + track(ev(0, program) + ev(0, kEnd))},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> cut = midi_from_ms(song, c.ms);
    ASSERT_TRUE(cut.has_value()) << c.what;
    EXPECT_EQ(*cut, c.expected) << c.what;
    EXPECT_NEAR(*midi_length_ms(*cut), std::max(0.0, 1500 - c.ms), 5.3) << c.what;
  }
}

TEST(MidiFrom, TempoChangesBeforeThePositionStillApply) {
  // 500 ms at 120 bpm, then 250 ms at 240 bpm; the tempo lives in the
  // first track, the notes in the second.
  const std::string song =
      header(1, 2, 96) + track(ev(0, tempo(500000)) + ev(96, tempo(250000)) + ev(96, kEnd)) +
      track(ev(0, kNoteOn) + ev(96, kNoteOn) + ev(96, kEnd));
  ASSERT_NEAR(*midi_length_ms(song), 750, 1e-9);
  for (const double ms : {0.0, 300.0, 500.0, 625.0}) {
    const std::optional<std::string> cut = midi_from_ms(song, ms);
    ASSERT_TRUE(cut.has_value()) << ms;
    EXPECT_NEAR(*midi_length_ms(*cut), 750 - ms, 5.3) << ms;
  }
  // Files that cannot be read give nothing.
  EXPECT_FALSE(midi_from_ms("", 100));
  EXPECT_FALSE(midi_from_ms(header(0, 1, 0) + track(ev(96, kEnd)), 100));
}

}  // namespace
