#include "midi_length.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace media {
namespace {

constexpr double kDefaultTempoUs = 500000;  // per quarter note: 120 bpm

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

// Walks one track; returns the tick at which it ends and collects its tempo
// changes.
std::uint64_t track_end(std::string_view body, std::vector<TempoChange>& tempos) {
  Reader r(body);
  std::uint64_t tick = 0;
  std::uint8_t running = 0;
  while (!r.done()) {
    std::uint32_t delta;
    if (!r.varlen(delta)) break;
    const std::uint64_t at = tick + delta;
    std::uint8_t status;
    if (!r.byte(status)) break;
    if (status == 0xFF) {
      std::uint8_t type;
      std::uint32_t len;
      if (!r.byte(type) || !r.varlen(len)) break;
      const std::string_view data = r.take(len);
      if (data.size() < len) break;
      tick = at;
      running = 0;  // meta events cancel the running status
      if (type == 0x2F) return tick;
      if (type == 0x51 && len == 3) {
        const auto u = [&](int i) {
          return static_cast<std::uint8_t>(data[static_cast<size_t>(i)]);
        };
        const std::uint32_t us = (u(0) << 16) | (u(1) << 8) | u(2);
        if (us > 0) tempos.push_back({tick, static_cast<double>(us)});
      }
      continue;
    }
    if (status == 0xF0 || status == 0xF7) {  // system exclusive
      std::uint32_t len;
      if (!r.varlen(len) || !r.skip(len)) break;
      tick = at;
      running = 0;
      continue;
    }
    int data = 0;
    if (status & 0x80) {
      if (status > 0xEF)  // no other system message belongs in a file
        break;
      running = status;
      data = channel_data_bytes(status);
    } else {
      if (!running)  // a data byte without a status before it
        break;
      data = channel_data_bytes(running) - 1;  // the first one was just read
    }
    if (!r.skip(static_cast<std::uint32_t>(data))) break;
    tick = at;
  }
  return tick;
}

double ticks_to_ms(std::uint64_t end, std::uint32_t ticks_per_quarter,
                   std::vector<TempoChange> tempos) {
  std::stable_sort(tempos.begin(), tempos.end(),
                   [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
  double us = 0, tempo = kDefaultTempoUs;
  std::uint64_t from = 0;
  for (const TempoChange& t : tempos) {
    if (t.tick >= end) break;
    us += static_cast<double>(t.tick - from) * tempo / ticks_per_quarter;
    from = t.tick;
    tempo = t.us_per_quarter;
  }
  us += static_cast<double>(end - from) * tempo / ticks_per_quarter;
  return us / 1000.0;
}

}  // namespace

std::optional<double> midi_length_ms(std::string_view smf) {
  Reader r(smf);
  std::uint32_t id, header_len, format, tracks, division;
  if (!r.be(4, id) || id != 0x4D546864 /* MThd */ || !r.be(4, header_len) || header_len < 6 ||
      !r.be(2, format) || !r.be(2, tracks) || !r.be(2, division) || !r.skip(header_len - 6))
    return std::nullopt;
  (void)format;
  (void)tracks;

  std::vector<TempoChange> tempos;
  std::uint64_t end = 0;
  bool any_track = false;
  while (!r.done()) {
    std::uint32_t chunk, len;
    if (!r.be(4, chunk) || !r.be(4, len)) break;
    const std::string_view body = r.take(len);  // a cut-off chunk: what is there
    if (chunk == 0x4D54726B /* MTrk */) {
      any_track = true;
      end = std::max(end, track_end(body, tempos));
    }
  }
  if (!any_track) return std::nullopt;

  if (division & 0x8000) {  // SMPTE: frames a second and ticks a frame
    const int fps = -static_cast<std::int8_t>(division >> 8);
    const int per_frame = static_cast<int>(division & 0xFF);
    if (fps <= 0 || per_frame == 0) return std::nullopt;
    return static_cast<double>(end) * 1000.0 / (fps * per_frame);
  }
  if (division == 0) return std::nullopt;
  return ticks_to_ms(end, division, std::move(tempos));
}

}  // namespace media
