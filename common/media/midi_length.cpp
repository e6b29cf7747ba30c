#include "midi_length.h"

#include "tune_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace media {
namespace {

constexpr double kDefaultTempoUs = TORMELIN_TUNE_DEFAULT_TEMPO_US;  // per quarter note: 120 bpm

struct TempoChange {
  std::uint64_t tick;
  double us_per_quarter;
};

// Reads big-endian numbers and variable-length quantities from a span;
// every read reports whether the bytes were there.
class Reader {
 public:
  explicit Reader(std::string_view b) : b_(b) {}
  bool done() const { return at_ >= b_.size(); }
  std::size_t left() const { return b_.size() - at_; }

  bool byte(std::uint8_t& v) {
    if (done()) return false;
    v = static_cast<std::uint8_t>(b_[at_++]);
    return true;
  }
  bool be(int bytes, std::uint32_t& v) {
    v = 0;
    for (int i = 0; i < bytes; ++i) {
      std::uint8_t c;
      if (!byte(c)) return false;
      v = (v << 8) | c;
    }
    return true;
  }
  // At most four bytes of seven bits.
  bool varlen(std::uint32_t& v) {
    v = 0;
    for (int i = 0; i < 4; ++i) {
      std::uint8_t c;
      if (!byte(c)) return false;
      v = (v << 7) | (c & 0x7F);
      if (!(c & 0x80)) return true;
    }
    return false;
  }
  bool skip(std::uint32_t n) {
    if (n > left()) return false;
    at_ += n;
    return true;
  }
  std::string_view take(std::uint32_t n) {
    const std::size_t k = std::min<std::size_t>(n, left());
    const std::string_view s = b_.substr(at_, k);
    at_ += k;
    return s;
  }

 private:
  std::string_view b_;
  std::size_t at_ = 0;
};

// Data bytes after a channel status byte.
int channel_data_bytes(std::uint8_t status) {
  const int kind = status >> 4;
  return kind == 0xC || kind == 0xD ? 1 : 2;
}

// One event of a track: at `tick`, with its status byte (running status
// resolved). Meta events carry their type; `data` holds a meta or system
// exclusive event's payload, or a channel message's one or two data bytes.
struct Event {
  std::uint64_t tick = 0;
  std::uint8_t status = 0;
  std::uint8_t meta_type = 0;
  std::string_view data;
  std::uint8_t channel_data[2] = {0, 0};
};

// Walks one track, handing every event to `on_event`; returns the tick at
// which the track ends (its end of track, or its last readable event).
template <class F>
std::uint64_t walk_track(std::string_view body, F on_event) {
  Reader r(body);
  std::uint64_t tick = 0;
  std::uint8_t running = 0;
  while (!r.done()) {
    std::uint32_t delta;
    if (!r.varlen(delta)) break;
    Event e;
    e.tick = tick + delta;
    if (!r.byte(e.status)) break;
    if (e.status == 0xFF) {
      std::uint32_t len;
      if (!r.byte(e.meta_type) || !r.varlen(len)) break;
      e.data = r.take(len);
      if (e.data.size() < len) break;
      tick = e.tick;
      running = 0;  // meta events cancel the running status
      if (e.meta_type == 0x2F) return tick;
      on_event(e);
      continue;
    }
    if (e.status == 0xF0 || e.status == 0xF7) {  // system exclusive
      std::uint32_t len;
      if (!r.varlen(len)) break;
      e.data = r.take(len);
      if (e.data.size() < len) break;
      tick = e.tick;
      running = 0;
      on_event(e);
      continue;
    }
    int have = 0;
    if (e.status & 0x80) {
      if (e.status > 0xEF)  // no other system message belongs in a file
        break;
      running = e.status;
    } else {
      if (!running)  // a data byte without a status before it
        break;
      e.channel_data[have++] = e.status;  // that was the first data byte
      e.status = running;
    }
    const int count = channel_data_bytes(e.status);
    bool complete = true;
    for (; have < count && complete; ++have) complete = r.byte(e.channel_data[have]);
    if (!complete) break;
    e.data = std::string_view(reinterpret_cast<const char*>(e.channel_data),
                              static_cast<size_t>(count));
    tick = e.tick;
    on_event(e);
  }
  return tick;
}

// Collects a track's tempo changes; returns where it ends.
std::uint64_t track_end(std::string_view body, std::vector<TempoChange>& tempos) {
  return walk_track(body, [&](const Event& e) {
    if (e.status != 0xFF || e.meta_type != 0x51 || e.data.size() != 3) return;
    const auto u = [&](int i) { return static_cast<std::uint8_t>(e.data[static_cast<size_t>(i)]); };
    const std::uint32_t us = (u(0) << 16) | (u(1) << 8) | u(2);
    if (us > 0) tempos.push_back({e.tick, static_cast<double>(us)});
  });
}

// A file's header, tracks and tempo map, as far as they can be read.
struct Song {
  std::string_view header;  // the whole MThd chunk
  std::uint32_t division = 0;
  std::vector<std::string_view> tracks;
  std::vector<TempoChange> tempos;  // by tick
  std::uint64_t end = 0;            // the latest end of a track
};

std::optional<Song> read_song(std::string_view smf) {
  Reader r(smf);
  std::uint32_t id, header_len, format, tracks, division;
  if (!r.be(4, id) || id != 0x4D546864 /* MThd */ || !r.be(4, header_len) || header_len < 6 ||
      !r.be(2, format) || !r.be(2, tracks) || !r.be(2, division) || !r.skip(header_len - 6))
    return std::nullopt;
  Song song;
  song.header = smf.substr(0, 8 + header_len);
  song.division = division;
  if (division & 0x8000) {  // SMPTE: frames a second and ticks a frame
    if (-static_cast<std::int8_t>(division >> 8) <= 0 || (division & 0xFF) == 0)
      return std::nullopt;
  } else if (division == 0) {
    return std::nullopt;
  }
  while (!r.done()) {
    std::uint32_t chunk, len;
    if (!r.be(4, chunk) || !r.be(4, len)) break;
    const std::string_view body = r.take(len);  // a cut-off chunk: what is there
    if (chunk == 0x4D54726B /* MTrk */) {
      song.tracks.push_back(body);
      song.end = std::max(song.end, track_end(body, song.tempos));
    }
  }
  if (song.tracks.empty()) return std::nullopt;
  std::stable_sort(song.tempos.begin(), song.tempos.end(),
                   [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
  return song;
}

double smpte_ticks_per_ms(std::uint32_t division) {
  const int fps = -static_cast<std::int8_t>(division >> 8);
  return fps * static_cast<double>(division & 0xFF) / 1000.0;
}

double ticks_to_ms(std::uint64_t end, const Song& song) {
  if (song.division & 0x8000) return static_cast<double>(end) / smpte_ticks_per_ms(song.division);
  double us = 0, tempo = kDefaultTempoUs;
  std::uint64_t from = 0;
  for (const TempoChange& t : song.tempos) {
    if (t.tick >= end) break;
    us += static_cast<double>(t.tick - from) * tempo / song.division;
    from = t.tick;
    tempo = t.us_per_quarter;
  }
  us += static_cast<double>(end - from) * tempo / song.division;
  return us / 1000.0;
}

// The first tick at or after `ms`.
std::uint64_t ms_to_tick(double ms, const Song& song) {
  const auto up = [](double ticks) {
    return static_cast<std::uint64_t>(std::ceil(std::max(0.0, ticks - 1e-6)));
  };
  if (song.division & 0x8000) return up(ms * smpte_ticks_per_ms(song.division));
  const double target = ms * 1000.0;
  double us = 0, tempo = kDefaultTempoUs;
  std::uint64_t from = 0;
  for (const TempoChange& t : song.tempos) {
    const double span = static_cast<double>(t.tick - from) * tempo / song.division;
    if (us + span >= target) break;
    us += span;
    from = t.tick;
    tempo = t.us_per_quarter;
  }
  return from + up((target - us) * song.division / tempo);
}

void put_varlen(std::string& out, std::uint64_t value) {
  std::uint32_t v = static_cast<std::uint32_t>(std::min<std::uint64_t>(value, 0x0FFFFFFF));
  char bytes[4];
  int n = 0;
  bytes[n++] = static_cast<char>(v & 0x7F);
  while (v >>= 7) bytes[n++] = static_cast<char>((v & 0x7F) | 0x80);
  while (n) out.push_back(bytes[--n]);
}

void put_be32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}

void put_event(std::string& out, std::uint64_t delta, const Event& e) {
  put_varlen(out, delta);
  out.push_back(static_cast<char>(e.status));
  if (e.status == 0xFF) out.push_back(static_cast<char>(e.meta_type));
  if (e.status >= 0xF0) put_varlen(out, e.data.size());
  out.append(e.data);
}

}  // namespace

std::optional<double> midi_length_ms(std::string_view smf) {
  const std::optional<Song> song = read_song(smf);
  if (!song) return std::nullopt;
  return ticks_to_ms(song->end, *song);
}

std::optional<std::string> midi_from_ms(std::string_view smf, double ms) {
  const std::optional<Song> song = read_song(smf);
  if (!song) return std::nullopt;
  const std::uint64_t cut = ms_to_tick(ms, *song);
  std::string out(song->header);
  for (const std::string_view body : song->tracks) {
    std::string track;
    std::uint64_t last = cut;
    const std::uint64_t end = walk_track(body, [&](const Event& e) {
      if (e.tick >= cut) {
        put_event(track, e.tick - last, e);
        last = e.tick;
        return;
      }
      // Before the cut: everything that sets the scene, at once; no notes.
      const int kind = e.status >> 4;
      if (e.status < 0xF0 && (kind == 0x8 || kind == 0x9 || kind == 0xA)) return;
      put_event(track, 0, e);
    });
    put_varlen(track, std::max(end, last) - last);
    track.append("\xFF\x2F\x00", 3);
    out.append("MTrk");
    put_be32(out, static_cast<std::uint32_t>(track.size()));
    out += track;
  }
  return out;
}

}  // namespace media
