// The MIDI writer, checked by reading its files back with a small reader
// written here from the file format; and the sample generator's pictures,
// hotspot texts and tune.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "art.h"
#include "landscape.h"
#include "midi.h"
#include "tune.h"

namespace {

// ---- a reader for Standard MIDI Files, as far as the writer needs

struct ReadNote {
  // Comparison goes through tie() in the order channel, key, velocity, start, length, so sorting
  // groups notes by channel, then key. expected_notes sorts with the same ordering, which lets
  // whole vectors be compared with ==.
  int channel, key, velocity;
  std::uint32_t start, length;
  auto tie() const { return std::tie(channel, key, velocity, start, length); }
  bool operator<(const ReadNote& o) const { return tie() < o.tie(); }
  bool operator==(const ReadNote& o) const { return tie() == o.tie(); }
};

// Holds what one MTrk chunk yielded. end_tick is the absolute tick of its end-of-track event,
// tempos and program changes are kept in the order met, and notes are paired from note-on and
// note-off events.
struct ReadTrack {
  std::uint32_t end_tick = 0;
  std::vector<std::uint32_t> tempos;                 // microseconds per quarter
  std::vector<std::pair<int, int>> programs;         // channel, program
  std::vector<ReadNote> notes;                       // sorted
};

// format, declared_tracks and division are the three 16-bit header fields as read. tracks holds
// every chunk actually found, so a test can check the declared count against the real one. format
// stays -1 until a header is read.
struct ReadFile {
  int format = -1, declared_tracks = 0, division = 0;
  std::vector<ReadTrack> tracks;
};

// Walks a byte string front to back with the single cursor pos_ and throws std::runtime_error on
// the first rule it finds broken. It holds a reference to the bytes, so the string must outlive
// the reader.
class Reader {
 public:
  explicit Reader(const std::string& bytes) : b_(bytes) {}

  // Reads the 14-byte header, then chunks until the bytes run out. Each chunk must be MTrk, so any
  // other chunk type is rejected rather than skipped.
  ReadFile file() {
    ReadFile f;
    expect(take(4) == "MThd", "header id");
    expect(be(4) == 6, "header length");
    f.format = static_cast<int>(be(2));
    f.declared_tracks = static_cast<int>(be(2));
    f.division = static_cast<int>(be(2));
    while (pos_ < b_.size()) {
      expect(take(4) == "MTrk", "track id");
      const std::uint32_t len = be(4);
      // Checked before track() so that a length beyond the remaining bytes is reported as such.
      // b_.size() - pos_ cannot wrap, because take() never moves pos_ past the end.
      expect(len <= b_.size() - pos_, "track length within the file");
      // track() gets the absolute offset where the chunk ends and must finish exactly there.
      f.tracks.push_back(track(pos_ + len));
    }
    return f;
  }

  // Decodes a variable-length quantity: seven bits per byte, most significant group first, with
  // the high bit set on every byte but the last. For example, 0x81 0x00 gives (1 << 7) | 0 = 128.
  // A fourth byte that still has its high bit set throws, so 0x0FFFFFFF is the largest value read.
  std::uint32_t varlen() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const auto c = static_cast<unsigned char>(take(1)[0]);
      v = (v << 7) | (c & 0x7F);
      if (!(c & 0x80))
        return v;
    }
    throw std::runtime_error("variable-length quantity longer than four bytes");
  }

  // The varlen test uses this to show that the encoding has no bytes left over.
  bool at_end() const { return pos_ == b_.size(); }

 private:
  // Reads events up to the absolute offset end, keeping a running tick as the sum of delta times.
  // Only meta events, program changes, note-ons and note-offs are accepted. Running status is
  // refused, since every event must carry its own status byte.
  ReadTrack track(size_t end) {
    ReadTrack t;
    // Holds notes started but not yet ended. A second note-on for the same channel and key is an
    // error, so overlapping strikes of one key are refused.
    std::map<std::pair<int, int>, std::pair<std::uint32_t, int>> sounding;  // (channel, key) -> (start, velocity)
    std::uint32_t tick = 0;
    for (;;) {
      // The end-of-track meta event is the only way out of the loop, so a chunk that runs to its
      // end without one fails here.
      expect(pos_ < end, "end-of-track before the chunk ends");
      tick += varlen();
      const auto status = static_cast<unsigned char>(take(1)[0]);
      expect(status >= 0x80, "a status byte on every event");
      if (status == 0xFF) {
        const auto type = static_cast<unsigned char>(take(1)[0]);
        // The data length is itself a varlen, and the data is taken whole even for meta types that
        // are then ignored.
        const std::string data = take(varlen());
        if (type == 0x2F) {
          // End-of-track must have an empty payload, and nothing may follow it inside the chunk.
          expect(data.empty() && pos_ == end, "end-of-track is the chunk's last event");
          break;
        }
        if (type == 0x51) {
          expect(data.size() == 3, "tempo has three bytes");
          // Tempo is a 24-bit big-endian count of microseconds per quarter note. For example,
          // bytes 0x07 0xA1 0x20 give 458752 + 41216 + 32 = 500000.
          t.tempos.push_back(static_cast<std::uint32_t>(static_cast<unsigned char>(data[0]) << 16 |
                                                        static_cast<unsigned char>(data[1]) << 8 |
                                                        static_cast<unsigned char>(data[2])));
        }
        // Meta types other than tempo and end-of-track are skipped once their data has been
        // consumed.
        continue;
      }
      // The low nibble is the channel and the high nibble the kind of message.
      const int channel = status & 0x0F;
      switch (status & 0xF0) {
        case 0xC0:
          t.programs.emplace_back(channel, data_byte());
          break;
        case 0x90: {
          const int key = data_byte(), velocity = data_byte();
          // A note-on with velocity 0 is refused, so a file passes only if it ends its notes with
          // 0x80 events.
          expect(velocity > 0, "note-on with a velocity");
          expect(sounding.emplace(std::pair{channel, key}, std::pair{tick, velocity}).second,
                 "note-on for a key that is not already sounding");
          break;
        }
        case 0x80: {
          const int key = data_byte();
          // The release velocity is checked as a data byte, then dropped.
          data_byte();
          auto it = sounding.find({channel, key});
          expect(it != sounding.end(), "note-off for a sounding key");
          // The length is the off tick minus the stored start: on at 96 and off at 192 gives 96.
          t.notes.push_back({channel, key, it->second.second, it->second.first, tick - it->second.first});
          sounding.erase(it);
          break;
        }
        default:
          throw std::runtime_error("unexpected status byte");
      }
    }
    // Reached only after end-of-track. Any key still sounding then makes the file malformed.
    expect(sounding.empty(), "every note ends");
    t.end_tick = tick;
    // Sorting makes the comparison independent of the order in which the writer emits notes, such
    // as within a chord.
    std::sort(t.notes.begin(), t.notes.end());
    return t;
  }

  // A byte with the high bit set here would be a status byte where data is due.
  int data_byte() {
    const auto c = static_cast<unsigned char>(take(1)[0]);
    expect(c < 0x80, "data byte below 0x80");
    return c;
  }

  // Every read goes through here, so a short file throws instead of reading past the end.
  std::string take(size_t n) {
    expect(n <= b_.size() - pos_, "bytes left");
    std::string s = b_.substr(pos_, n);
    pos_ += n;
    return s;
  }

  // Reads a big-endian unsigned integer of n bytes. n must be at most 4 for the result to fit.
  std::uint32_t be(int n) {
    std::uint32_t v = 0;
    for (char c : take(static_cast<size_t>(n)))
      v = v << 8 | static_cast<unsigned char>(c);
    return v;
  }

  // A failed check becomes a std::runtime_error naming the rule. gtest reports it as a failure
  // when a test does not catch it.
  static void expect(bool ok, const char* what) {
    if (!ok)
      throw std::runtime_error(std::string("malformed file: ") + what);
  }

  const std::string& b_;
  size_t pos_ = 0;
};

// Writes song with the writer under test and parses the result, so any fault in the format throws
// out of the calling test.
ReadFile read_back(const midi::Song& song) {
  const std::string bytes = midi::write_smf(song);
  return Reader(bytes).file();
}

// Playing time of a read file with one tempo at its start, in milliseconds.
double file_duration_ms(const ReadFile& f) {
  // The longest track sets the length of the piece, and ticks times microseconds per tick gives
  // the time. For example, 960 ticks at 500000 microseconds per quarter and 480 ticks per quarter
  // gives 960 * 500000 / 480 / 1000 = 1000 ms.
  std::uint32_t end = 0;
  for (const ReadTrack& t : f.tracks)
    end = std::max(end, t.end_tick);
  // Only the first tempo of the first track is used, hence the single-tempo precondition. at()
  // throws if the file has none.
  return static_cast<double>(end) * f.tracks.at(0).tempos.at(0) / f.division / 1000.0;
}

// Builds what the reader should find for one track: each note takes the track's channel, and the
// list is sorted the same way as ReadTrack::notes.
std::vector<ReadNote> expected_notes(const midi::Track& t) {
  std::vector<ReadNote> out;
  for (const midi::Note& n : t.notes)
    out.push_back({t.channel, n.key, n.velocity, n.start, n.length});
  std::sort(out.begin(), out.end());
  return out;
}

// ---- variable-length quantities

TEST(MidiVarLen, BoundaryValuesEncodeAndReadBack) {
  // Each value sits at a boundary where the encoding grows by a byte. Strings holding a 0x00 byte
  // are built with an explicit length, because a plain literal would stop at the NUL.
  const std::pair<std::uint32_t, std::string> cases[] = {
      {0, std::string("\x00", 1)},
      {127, "\x7F"},
      {128, std::string("\x81\x00", 2)},
      {16383, "\xFF\x7F"},
      {16384, std::string("\x81\x80\x00", 3)},
      {0x1FFFFF, "\xFF\xFF\x7F"},
      {0x200000, std::string("\x81\x80\x80\x00", 4)},
      {0x0FFFFFFF, "\xFF\xFF\xFF\x7F"},
  };
  for (const auto& [value, bytes] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(midi::encode_varlen(value), bytes);
    // Decoding the expected bytes shows that writer and reader agree on the same encoding.
    Reader r(bytes);
    EXPECT_EQ(r.varlen(), value);
    EXPECT_TRUE(r.at_end());
  }
  // One past the four-byte maximum must be refused.
  EXPECT_THROW(midi::encode_varlen(0x10000000), std::invalid_argument);
}

// ---- whole files

midi::Song one_track_song() {
  midi::Song song;
  song.ticks_per_quarter = 96;
  song.tempo_us_per_quarter = 600000;
  // Given out of order; a chord; the same key struck again where the last
  // one ends; a long note whose delta needs two bytes.
  song.tracks.push_back({3, 40, {{96, 96, 64, 70}, {0, 96, 60, 100}, {0, 96, 64, 90}, {0, 48, 67, 60}, {192, 300, 60, 1}}});
  return song;
}

TEST(MidiFile, OneTrackIsFormatZeroAndReadsBackNoteForNote) {
  const midi::Song song = one_track_song();
  const std::string bytes = midi::write_smf(song);
  // Header: "MThd", length 6, format 0, one track, 96 ticks per quarter.
  EXPECT_EQ(bytes.substr(0, 14), std::string("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14));

  // Parsing the same bytes checks everything after the header.
  const ReadFile f = Reader(bytes).file();
  EXPECT_EQ(f.format, 0);
  ASSERT_EQ(f.tracks.size(), 1u);
  EXPECT_EQ(f.declared_tracks, 1);
  const ReadTrack& t = f.tracks[0];
  EXPECT_EQ(t.tempos, std::vector<std::uint32_t>{600000});
  EXPECT_EQ(t.programs, (std::vector<std::pair<int, int>>{{3, 40}}));
  EXPECT_EQ(t.notes, expected_notes(song.tracks[0]));
  EXPECT_EQ(t.end_tick, 492u);  // the last note's end
}

// With more than one track, the writer puts the tempo in a chunk of its own ahead of the note
// tracks, so read track i holds song track i - 1.
TEST(MidiFile, SeveralTracksAreFormatOneWithATempoTrackFirst) {
  midi::Song song;
  song.end_tick = 4000;  // a rest after the last note belongs to the piece
  song.tracks.push_back({0, 73, {{0, 480, 72, 90}, {480, 960, 74, 90}}});
  song.tracks.push_back({1, 24, {{0, 1440, 48, 60}}});
  song.tracks.push_back({9, 0, {{240, 10, 42, 80}}});

  const ReadFile f = read_back(song);
  EXPECT_EQ(f.format, 1);
  // Neither division nor tempo is set on the song, so 480 and 500000 are the values the writer
  // uses when none are given.
  EXPECT_EQ(f.division, 480);
  ASSERT_EQ(f.tracks.size(), 4u);
  EXPECT_EQ(f.declared_tracks, 4);
  EXPECT_EQ(f.tracks[0].tempos, std::vector<std::uint32_t>{500000});
  EXPECT_TRUE(f.tracks[0].notes.empty());
  for (size_t i = 0; i < f.tracks.size(); ++i) {
    SCOPED_TRACE(i);
    // Every chunk, the tempo chunk included, ends at the song's end_tick rather than at its own
    // last note.
    EXPECT_EQ(f.tracks[i].end_tick, 4000u);
    if (i == 0)
      continue;
    const midi::Track& in = song.tracks[i - 1];
    EXPECT_TRUE(f.tracks[i].tempos.empty());
    EXPECT_EQ(f.tracks[i].programs, (std::vector<std::pair<int, int>>{{in.channel, in.program}}));
    EXPECT_EQ(f.tracks[i].notes, expected_notes(in));
  }
}

// With no tracks, one chunk is still written, ending at end_tick. 960 ticks at 480 per quarter is
// two quarters of 500000 microseconds, which is 1000 ms.
TEST(MidiFile, SongWithoutTracksIsSilenceOfItsLength) {
  midi::Song song;
  song.end_tick = 960;
  const ReadFile f = read_back(song);
  EXPECT_EQ(f.format, 0);
  ASSERT_EQ(f.tracks.size(), 1u);
  EXPECT_TRUE(f.tracks[0].notes.empty());
  EXPECT_EQ(f.tracks[0].end_tick, 960u);
  EXPECT_DOUBLE_EQ(midi::duration_ms(song), 1000.0);
}

// Each case starts from the valid one-track song and spoils one value; the writer must then throw
// std::invalid_argument. The refused values sit just past what their field holds. end_tick 100
// fails because the notes run to tick 492, and 0x8000 sets the division's high bit.
TEST(MidiFile, RejectsValuesOutOfRange) {
  const std::pair<const char*, std::function<void(midi::Song&)>> cases[] = {
      {"channel 16", [](midi::Song& s) { s.tracks[0].channel = 16; }},
      {"program 128", [](midi::Song& s) { s.tracks[0].program = 128; }},
      {"key 128", [](midi::Song& s) { s.tracks[0].notes[0].key = 128; }},
      {"velocity 0", [](midi::Song& s) { s.tracks[0].notes[0].velocity = 0; }},
      {"velocity 128", [](midi::Song& s) { s.tracks[0].notes[0].velocity = 128; }},
      {"zero length", [](midi::Song& s) { s.tracks[0].notes[0].length = 0; }},
      {"note past end_tick", [](midi::Song& s) { s.end_tick = 100; }},
      {"tick past four bytes", [](midi::Song& s) { s.tracks[0].notes[0].start = midi::kMaxVarLen; }},
      {"tempo 0", [](midi::Song& s) { s.tempo_us_per_quarter = 0; }},
      {"tempo over three bytes", [](midi::Song& s) { s.tempo_us_per_quarter = 0x1000000; }},
      {"division 0", [](midi::Song& s) { s.ticks_per_quarter = 0; }},
      {"division in SMPTE form", [](midi::Song& s) { s.ticks_per_quarter = 0x8000; }},
  };
  // Guards the table: the unspoiled song must write, so each throw below comes from the one change
  // made.
  ASSERT_NO_THROW(midi::write_smf(one_track_song()));
  for (const auto& [what, spoil] : cases) {
    SCOPED_TRACE(what);
    midi::Song song = one_track_song();
    spoil(song);
    EXPECT_THROW(midi::write_smf(song), std::invalid_argument);
  }
}

// ---- duration

TEST(MidiDuration, IsTicksTimesTempoAndMatchesTheFile) {
  // ticks_per_quarter, tempo and end_tick go into the Song. last_note_end is the length of its one
  // note, which starts at tick 0. ms is the expected duration.
  struct Case {
    std::uint16_t ticks_per_quarter;
    std::uint32_t tempo, end_tick, last_note_end;
    double ms;
  };
  // First case: 1920 / 480 = 4 quarters of 500000 microseconds, so 2000 ms. In these cases the
  // larger of end_tick and the last note's end decides: 2400 ticks gives 2500 ms. The 144 bpm case
  // gives 48 * 416667 = 20000016 microseconds.
  const Case cases[] = {
      {480, 500000, 0, 1920, 2000.0},            // four beats at 120 bpm, ends with the last note
      {480, 500000, 2400, 1920, 2500.0},         // a trailing rest counts
      {96, 1000000, 0, 1, 1000.0 / 96},          // one tick
      {480, 416667, 23040, 22560, 20000.016},    // 48 beats at 144 bpm: not a whole millisecond
      {1, 0xFFFFFF, midi::kMaxVarLen, 5, 0xFFFFFFp0 * midi::kMaxVarLen / 1000},  // the largest of both
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    midi::Song song;
    song.ticks_per_quarter = c.ticks_per_quarter;
    song.tempo_us_per_quarter = c.tempo;
    song.end_tick = c.end_tick;
    song.tracks.push_back({0, 0, {{0, c.last_note_end, 60, 64}}});
    // A relative tolerance of 1e-12 demands nearly full double precision, even for the largest
    // case.
    EXPECT_NEAR(midi::duration_ms(song), c.ms, c.ms * 1e-12);
    // The writer's own duration must agree exactly with the time computed from the bytes it wrote.
    EXPECT_DOUBLE_EQ(midi::duration_ms(song), file_duration_ms(read_back(song)));
  }
}

// ---- the sample tune

TEST(SampleTune, IsATwoVoiceLoopOfFifteenToTwentyFiveSeconds) {
  // The generated tune must last 15 to 25 seconds and be written as a tempo chunk plus two voice
  // chunks.
  const midi::Song song = sample::sample_tune();
  const double ms = midi::duration_ms(song);
  EXPECT_GE(ms, 15000.0);
  EXPECT_LE(ms, 25000.0);

  const ReadFile f = read_back(song);
  ASSERT_EQ(f.tracks.size(), 3u);  // tempo, melody, accompaniment
  EXPECT_DOUBLE_EQ(file_duration_ms(f), ms);
  // Both voices end on the same tick, so a loop restarts them together.
  EXPECT_EQ(f.tracks[1].end_tick, f.tracks[2].end_tick);
  ASSERT_EQ(f.tracks[1].programs.size(), 1u);
  ASSERT_EQ(f.tracks[2].programs.size(), 1u);
  // The first member of each program pair is the channel.
  EXPECT_NE(f.tracks[1].programs[0].first, f.tracks[2].programs[0].first);  // two channels
  for (size_t i = 1; i < f.tracks.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(f.tracks[i].notes.empty());
    // Loops on a whole bar of 3/4: the loop point falls on a downbeat.
    EXPECT_EQ(f.tracks[i].end_tick % (3u * static_cast<std::uint32_t>(f.division)), 0u);
  }
}

// ---- the sample pictures

// The noise the wide picture is built from repeats after one turn, so
// whatever is made of it joins up at the seam.
TEST(SamplePanorama, NoiseRepeatsAfterOneTurn) {
  // Each noise is sampled as a function of t over one turn, with its arguments as they stand. Only
  // periodicity and non-flatness are checked, within 1e-3.
  const std::pair<const char*, std::function<float(float)>> noises[] = {
      {"noise1", [](float t) { return art::noise1(t * 9, 9, 1); }},
      {"fbm1", [](float t) { return art::fbm1(t, 7, 7, 2); }},
      {"ridged1", [](float t) { return art::ridged1(t, 11, 6, 3); }},
      {"noise2", [](float t) { return art::noise2(t * 13, 4.3f, 13, 4); }},
      {"fbm2", [](float t) { return art::fbm2(t, 2.7f, 15, 5, 5); }},
      {"ribs", [](float t) { return art::ribs(t, 8.2f, 250, 6); }},
  };
  for (const auto& [name, f] : noises) {
    SCOPED_TRACE(name);
    float spread = 0;
    // The sample points spread over one turn, including points close to both ends.
    for (float t : {0.0f, 0.013f, 0.25f, 0.5f, 0.77f, 0.999f}) {
      EXPECT_NEAR(f(t), f(t + 1), 1e-3f) << t;
      EXPECT_NEAR(f(t), f(t - 1), 1e-3f) << t;
      // Tracks how far the samples stray from the value at 0.5, so a constant function cannot pass
      // on periodicity alone.
      spread = std::max(spread, std::abs(f(t) - f(0.5f)));
    }
    EXPECT_GT(spread, 0.01f);  // and it is not flat
  }
}

// Step between column at - 1 and column at in row y, summed over the
// channels, with columns taken round the picture.
int step(const QImage& img, int at, int y) {
  // Each scanline is read as one QRgb per pixel, so the picture is taken to be in a 32-bit format.
  const int w = img.width();
  const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
  // ((i % w) + w) % w also wraps negative columns. For at = 0, column at - 1 becomes w - 1, so
  // step(img, 0, y) measures the seam between the last and the first column.
  const QRgb a = row[((at - 1) % w + w) % w], b = row[(at % w + w) % w];
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// Mean of step() over the rows, per channel.
double mean_step(const QImage& img, int at) {
  double sum = 0;
  for (int y = 0; y < img.height(); ++y)
    sum += step(img, at, y);
  // Also divided by three, giving the mean change per colour channel.
  return sum / (3.0 * img.height());
}

// Rows in which the step at `at` stands out: clearly visible and over three
// times the median of the six steps on either side. A shape cut off at a
// border (a ridge, a shore, a cloud) gives a run of such rows; fine texture
// does not, as its neighbours are just as rough.
int jump_rows(const QImage& img, int at) {
  int rows = 0;
  // Holds six steps to the left of at and six to the right.
  std::vector<int> beside(12);
  for (int y = 0; y < img.height(); ++y) {
    for (int k = 1; k <= 6; ++k) {
      beside[static_cast<size_t>(2 * k - 2)] = step(img, at - k, y);
      beside[static_cast<size_t>(2 * k - 1)] = step(img, at + k, y);
    }
    // After nth_element, beside[6] holds the seventh smallest of the twelve, taken as their
    // median.
    std::nth_element(beside.begin(), beside.begin() + 6, beside.end());
    // The +30 keeps faint steps out even beside flat neighbours. With all neighbour steps at 0,
    // the step must exceed 30 to count.
    if (step(img, at, y) > 3 * beside[6] + 30)
      ++rows;
  }
  return rows;
}

TEST(SamplePanorama, WideOneRunsOnFromItsLastColumnIntoItsFirst) {
  // Two sizes, so the result does not hinge on one width.
  for (const auto& [w, h] : {std::pair{900, 135}, std::pair{1200, 180}}) {
    SCOPED_TRACE(w);
    const QImage img = sample::paint_wide(w, h).image;
    ASSERT_EQ(img.size(), QSize(w, h));
    const int seam = 0;  // the step from column w - 1 to column 0

    // On average, no bigger a change than between neighbouring columns.
    double beside = 0;
    // Averages 24 column borders, twelve on each side of the seam, wrapping across it.
    for (int k = 1; k <= 12; ++k)
      beside += mean_step(img, seam - k) + mean_step(img, seam + k);
    beside /= 24;
    // Allows 1.5 times the neighbours plus one level of slack.
    EXPECT_LE(mean_step(img, seam), 1.5 * beside + 1.0) << "neighbouring columns: " << beside;

    // And no more cut-off shapes than at nine in ten of the other borders.
    std::vector<int> elsewhere;
    // Borders at least seven columns from either edge, so none of the six neighbours on each side
    // wraps across the seam.
    for (int at = 7; at < w - 7; ++at)
      elsewhere.push_back(jump_rows(img, at));
    // Index size * 9 / 10 after nth_element is the 90th percentile of jump rows over the inner
    // borders.
    std::nth_element(elsewhere.begin(), elsewhere.begin() + elsewhere.size() * 9 / 10, elsewhere.end());
    EXPECT_LE(jump_rows(img, seam), elsewhere[elsewhere.size() * 9 / 10]);
  }
}

TEST(SamplePanorama, SameSizeGivesTheSamePicture) {
  // Two calls with the same size must give equal images, so whatever variation the painting has is
  // fixed by its size.
  EXPECT_EQ(sample::paint_wide(480, 72).image, sample::paint_wide(480, 72).image);
  EXPECT_EQ(sample::paint_tall(90, 500).image, sample::paint_tall(90, 500).image);
}

// ---- hotspot texts

std::vector<std::string> split(const std::string& s, char sep) {
  // Starts with one empty field, so n separators always give n + 1 fields, empty ones included; an
  // empty string gives one empty field.
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == sep)
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

TEST(SampleHotspots, TenRecordsSevenWithGermanTextOnThePicture) {
  // Both picture shapes go through the same checks.
  const std::pair<const char*, sample::Panorama> pictures[] = {
      {"wide", sample::paint_wide(1200, 180)},
      {"tall", sample::paint_tall(180, 1000)},
  };
  for (const auto& [name, pano] : pictures) {
    SCOPED_TRACE(name);
    const std::string text = sample::hotspot_text(pano.spots);
    // The text must end with the last record, not a line break.
    EXPECT_NE(text.back(), '\n');
    const std::vector<std::string> records = split(text, '|');
    ASSERT_EQ(records.size(), 10u);
    int with_text = 0;
    bool umlaut = false;
    for (size_t i = 0; i < records.size(); ++i) {
      SCOPED_TRACE(records[i]);
      // Each record is number#left#top#text, numbered from 1.
      const std::vector<std::string> f = split(records[i], '#');
      ASSERT_EQ(f.size(), 4u);
      EXPECT_EQ(f[0], std::to_string(i + 1));
      // A record without text must sit at 0#0.
      if (f[3].empty()) {
        EXPECT_EQ(f[1] + "#" + f[2], "0#0");
        continue;
      }
      ++with_text;
      // Looks for any of three two-byte UTF-8 sequences; at least one must appear in some record's
      // text.
      umlaut = umlaut || f[3].find("\xC3\xBC") != std::string::npos || f[3].find("\xC3\xA4") != std::string::npos ||
               f[3].find("\xC3\xB6") != std::string::npos;
      // Positions must lie inside the picture and be plain integers: to_string of the parsed value
      // must give back the same characters, so 12.5 or 007 would fail.
      const int left = std::stoi(f[1]), top = std::stoi(f[2]);
      EXPECT_TRUE(QRect(QPoint(0, 0), pano.image.size()).contains(left, top)) << left << "," << top;
      EXPECT_EQ(std::to_string(left), f[1]);
      EXPECT_EQ(std::to_string(top), f[2]);
    }
    EXPECT_EQ(with_text, 7);
    EXPECT_TRUE(umlaut);
  }
}

}  // namespace
