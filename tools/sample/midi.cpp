/*
 * Builds a Standard MIDI File in memory: write_smf checks the song's ranges and writes the header,
 * add_tempo and add_track turn the song into timed events, and track_chunk sorts them and writes
 * each chunk with delta times. Every chunk closes at the one end tick from song_length_ticks. Any
 * bad value throws std::invalid_argument through require before bytes are returned, so no partial
 * file is produced.
 */
#include "midi.h"

#include <algorithm>
#include <stdexcept>

namespace midi {
namespace {

// Appends the low `bytes` bytes of value, most significant first: 6 with 4 bytes gives 00 00 00
// 06.
void put_be(std::string& out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i)
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void require(bool ok, const char* what) {
  if (!ok)
    throw std::invalid_argument(what);
}

// One timed event of a track. Note-offs sort before note-ons at the same
// tick, so a note that ends where the next one starts does not cut it off.
struct Event {
  std::uint32_t tick;
  int order;  // 0 = note off, 1 = anything else
  std::string bytes;
};

// Tempo meta event at tick 0: 500000 gives FF 51 03 07 A1 20.
void add_tempo(std::vector<Event>& events, std::uint32_t tempo) {
  std::string b = "\xFF\x51\x03";
  put_be(b, tempo, 3);
  events.push_back({0, 1, b});
}

void add_track(std::vector<Event>& events, const Track& track) {
  require(track.channel <= 15, "midi: channel above 15");
  require(track.program <= 127, "midi: program above 127");
  const auto ch = static_cast<char>(track.channel);
  // Added before the notes with the same order, so the stable sort keeps it ahead of notes at tick
  // 0.
  events.push_back({0, 1, {static_cast<char>(0xC0 | ch), static_cast<char>(track.program)}});
  for (const Note& n : track.notes) {
    require(n.key <= 127, "midi: key above 127");
    require(n.velocity >= 1 && n.velocity <= 127, "midi: velocity outside 1..127");
    require(n.length >= 1, "midi: note of zero length");
    const auto key = static_cast<char>(n.key);
    events.push_back({n.start, 1, {static_cast<char>(0x90 | ch), key, static_cast<char>(n.velocity)}});
    // start + length cannot overflow here: write_smf runs song_length_ticks, which checks every
    // note, before any add_track.
    events.push_back({n.start + n.length, 0, {static_cast<char>(0x80 | ch), key, 0x40}});
  }
}

// Sorts the events, writes them with delta times and closes the track at
// `end`.
std::string track_chunk(std::vector<Event> events, std::uint32_t end) {
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });
  std::string body;
  std::uint32_t now = 0;
  for (const Event& e : events) {
    // Sorting makes e.tick >= now, so the delta never wraps.
    body += encode_varlen(e.tick - now);
    body += e.bytes;
    now = e.tick;
  }
  // end is at least the last note-off tick, so this delta is never negative; then the end-of-track
  // event FF 2F 00.
  body += encode_varlen(end - now);
  body += "\xFF\x2F";
  body.push_back('\0');

  std::string chunk = "MTrk";
  // The length counts the body only, not "MTrk" or these four bytes.
  put_be(chunk, static_cast<std::uint32_t>(body.size()), 4);
  return chunk + body;
}

}  // namespace

std::string encode_varlen(std::uint32_t value) {
  require(value <= kMaxVarLen, "midi: variable-length quantity above 0x0FFFFFFF");
  // Builds from the lowest 7 bits up, putting each higher group in front with its high bit set:
  // 200 gives 81 48; 0 gives a single 00.
  std::string out(1, static_cast<char>(value & 0x7F));
  while (value >>= 7)
    out.insert(out.begin(), static_cast<char>(0x80 | (value & 0x7F)));
  return out;
}

std::uint32_t song_length_ticks(const Song& song) {
  std::uint32_t last = 0;
  for (const Track& t : song.tracks)
    for (const Note& n : t.notes) {
      // Written so the check itself cannot overflow: start + length must stay within kMaxVarLen.
      require(n.length <= kMaxVarLen && n.start <= kMaxVarLen - n.length,
              "midi: note ends beyond the largest tick");
      last = std::max(last, n.start + n.length);
    }
  // An empty song or one without notes then ends at tick 0.
  if (song.end_tick == 0)
    return last;
  require(last <= song.end_tick, "midi: note ends after end_tick");
  require(song.end_tick <= kMaxVarLen, "midi: end_tick above 0x0FFFFFFF");
  return song.end_tick;
}

double duration_ms(const Song& song) {
  // ticks < 2^28 and tempo < 2^24: the product is exact in a double.
  const double us = static_cast<double>(song_length_ticks(song)) * song.tempo_us_per_quarter;
  // E.g. 960 ticks at 500000 us per quarter and 480 ticks per quarter: 960 * 500000 / 480 / 1000 =
  // 1000 ms.
  return us / song.ticks_per_quarter / 1000.0;
}

std::string write_smf(const Song& song) {
  require(song.ticks_per_quarter >= 1 && song.ticks_per_quarter <= 0x7FFF,
          "midi: ticks per quarter outside 1..0x7FFF");
  require(song.tempo_us_per_quarter >= 1 && song.tempo_us_per_quarter <= 0xFFFFFF,
          "midi: tempo outside 1..0xFFFFFF");
  const std::uint32_t end = song_length_ticks(song);
  const bool single = song.tracks.size() <= 1;
  require(song.tracks.size() < 0xFFFF, "midi: too many tracks");

  std::string out = "MThd";
  put_be(out, 6, 4);
  put_be(out, single ? 0 : 1, 2);
  // Format 1 counts the conductor chunk too: 3 tracks give 4 chunks, hence the limit above.
  put_be(out, single ? 1 : static_cast<std::uint32_t>(song.tracks.size() + 1), 2);
  put_be(out, song.ticks_per_quarter, 2);

  std::vector<Event> first;
  add_tempo(first, song.tempo_us_per_quarter);
  // In format 0 the tempo and the one track's events share a single chunk.
  if (single) {
    if (!song.tracks.empty())
      add_track(first, song.tracks.front());
    return out + track_chunk(std::move(first), end);
  }
  out += track_chunk(std::move(first), end);
  for (const Track& t : song.tracks) {
    std::vector<Event> events;
    add_track(events, t);
    out += track_chunk(std::move(events), end);
  }
  return out;
}

}  // namespace midi
