#include "tune.h"

#include <array>

namespace sample {
namespace {

// A Ländler in G major: sixteen bars of 3/4, a flute over a guitar playing
// bass note and two chords per bar. The last bar ends on a rest, so the
// tune runs straight on into its first bar again.
constexpr std::uint16_t kTicks = 480;  // per quarter note = one beat
constexpr int kBeatsPerBar = 3;
constexpr int kBars = 16;
constexpr std::uint32_t kTempo = 416667;  // microseconds per beat: 144 beats a minute

constexpr std::uint8_t kFlute = 73, kNylonGuitar = 24;

struct Step {
  std::uint8_t key;  // 0 = rest
  int beats;
};

enum Chord { G, C, D7 };

// Root (bass), fifth (bass on even bars) and the three chord notes.
struct Harmony {
  std::uint8_t root, fifth;
  std::array<std::uint8_t, 3> notes;
};
constexpr Harmony kHarmony[] = {
    {43, 50, {55, 59, 62}},  // G: G2, D3; G3 B3 D4
    {48, 43, {55, 60, 64}},  // C: C3, G2; G3 C4 E4
    {38, 45, {54, 57, 60}},  // D7: D2, A2; F#3 A3 C4
};

constexpr Chord kChords[kBars] = {G, G, D7, D7, D7, D7, G, G, C, C, G, G, D7, D7, G, G};

// G4 = 67 ... G5 = 79.
constexpr Step kMelody[] = {
    {67, 1}, {71, 1}, {74, 1},  {79, 2}, {74, 1},  {78, 1}, {76, 1}, {74, 1},  {72, 2}, {69, 1},
    {66, 1}, {69, 1}, {72, 1},  {76, 2}, {74, 1},  {71, 1}, {74, 1}, {71, 1},  {67, 3},
    {76, 1}, {79, 1}, {76, 1},  {72, 2}, {76, 1},  {74, 1}, {71, 1}, {67, 1},  {71, 2}, {74, 1},
    {72, 1}, {71, 1}, {69, 1},  {66, 1}, {69, 1},  {72, 1}, {71, 2}, {69, 1},  {67, 2}, {0, 1},
};

constexpr int melody_beats() {
  int sum = 0;
  for (const Step& s : kMelody)
    sum += s.beats;
  return sum;
}
static_assert(melody_beats() == kBars * kBeatsPerBar, "the melody fills the bars exactly");

}  // namespace

midi::Song sample_tune() {
  midi::Song song;
  song.ticks_per_quarter = kTicks;
  song.tempo_us_per_quarter = kTempo;
  song.end_tick = static_cast<std::uint32_t>(kBars * kBeatsPerBar) * kTicks;

  midi::Track flute{0, kFlute, {}};
  std::uint32_t at = 0;
  for (const Step& s : kMelody) {
    const std::uint32_t len = static_cast<std::uint32_t>(s.beats) * kTicks;
    if (s.key != 0) {
      // A little stress on the first beat of the bar; notes just short of
      // full length so repeated notes are heard.
      const bool downbeat = at % (kBeatsPerBar * kTicks) == 0;
      flute.notes.push_back({at, len - 30, s.key, static_cast<std::uint8_t>(downbeat ? 92 : 80)});
    }
    at += len;
  }

  midi::Track guitar{1, kNylonGuitar, {}};
  for (int bar = 0; bar < kBars; ++bar) {
    const Harmony& h = kHarmony[kChords[bar]];
    const std::uint32_t start = static_cast<std::uint32_t>(bar * kBeatsPerBar) * kTicks;
    guitar.notes.push_back({start, kTicks - 40, bar % 2 ? h.fifth : h.root, 72});
    for (int beat = 1; beat < kBeatsPerBar; ++beat)
      for (std::uint8_t key : h.notes)
        guitar.notes.push_back({start + static_cast<std::uint32_t>(beat) * kTicks, kTicks / 2, key, 50});
  }

  song.tracks = {flute, guitar};
  return song;
}

}  // namespace sample
