// The media layer: device types and millisecond rounding by table, then the
// real SDL2_mixer backend playing into SDL's disk driver.
#include "mci.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "sound_fixtures.h"

using media::mci_close;
using media::mci_length;
using media::mci_open;
using media::mci_play_from;
using media::mci_position;
using media::mci_stop;
using soundtest::DiskOutput;

namespace {

TEST(MciDeviceType, ByTheExtensionAfterTheLastDot) {
  const struct {
    const char* name;
    const char* type;
  } cases[] = {
      {"/tmp/Alpen_pano-sound.MID", "Sequencer"},
      {"lied.Midi", "Sequencer"},
      {"/tmp/a.mid.wav", "waveaudio"},
      {"/tmp/Alpen_pano-sound.mp3", "MPEGVideo"},
      {"klang.aiff", "MPEGVideo"},
      {"klang.ogg", "MPEGVideo"},
      {"klang.", "MPEGVideo"},
      {"/tmp/ordner.mid/klang", "MPEGVideo"},  // the whole path counts
      {"/tmp/klang", ""},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(media::mci_device_type(QString::fromUtf8(c.name)), QString::fromUtf8(c.type))
        << c.name;
}

TEST(MciRoundMs, NearestWithTiesToEvenClampedTo32Bits) {
  constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
  const struct {
    double in;
    std::int32_t out;
  } cases[] = {
      {750.0, 750}, {2.5, 2},    {3.5, 4},          {-2.5, -2},     {0.49, 0},
      {1e12, hi},   {-1e12, lo}, {std::nan(""), 0}, {INFINITY, hi}, {2147483647.4, hi},
  };
  for (const auto& c : cases) EXPECT_EQ(media::mci_round_ms(c.in), c.out) << c.in;
}

// Files in a folder whose name has blanks, as the viewer's temporary folder
// may have.
class MciPlayback : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString folder;

  void SetUp() override {
    folder = dir.path() + QStringLiteral("/Eigene Dateien mit Leerzeichen");
    ASSERT_TRUE(QDir().mkpath(folder));
  }
  void TearDown() override {
    mci_stop();
    mci_close();
  }
  QString file(const char* name) const { return folder + u'/' + QString::fromUtf8(name); }

  static void expect_nothing_open() {
    EXPECT_EQ(mci_length(), 0);
    EXPECT_EQ(mci_position(), 0);
  }
};

void sleep_ms(int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }

// Polls until the medium has ended; false when it has not within `limit_ms`.
bool wait_for_end(int limit_ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < limit_ms) {
    if (mci_position() >= mci_length()) return true;
    sleep_ms(20);
  }
  return false;
}

TEST_F(MciPlayback, WithNothingOpenEveryOperationDoesNothingAndReadsZero) {
  ASSERT_TRUE(soundtest::write_bytes(file("kaputt.mid"), "MThd-not-really"));
  ASSERT_TRUE(soundtest::write_bytes(file("ohne Endung"), "MThd"));
  ASSERT_TRUE(soundtest::write_bytes(file("leer.mp3"), ""));
  // Never opened, then each open that fails: missing, damaged, no type, empty.
  const QString paths[] = {QString(), file("fehlt.mid"), file("kaputt.mid"), file("ohne Endung"),
                           file("leer.mp3")};
  for (const QString& p : paths) {
    SCOPED_TRACE(p.toStdString());
    if (!p.isEmpty()) mci_open(p);
    expect_nothing_open();
    const qint64 mark = DiskOutput::mark();
    mci_play_from(0);
    mci_play_from(500);
    expect_nothing_open();
    sleep_ms(150);
    EXPECT_EQ(soundtest::loud_windows(DiskOutput::peaks_since(mark)), 0);
    mci_stop();
    mci_close();
    mci_close();
    expect_nothing_open();
  }
}

// Loud 10 ms windows in the first 600 ms of a tune on the General MIDI
// instrument `program`.
int loud_from_first_note(const QString& path, std::uint8_t program) {
  if (soundtest::write_midi(path, 800, 800, program) <= 0) return -1;
  mci_open(path);
  const qint64 mark = DiskOutput::mark();
  mci_play_from(0);
  sleep_ms(600);
  mci_close();
  return soundtest::loud_windows(DiskOutput::peaks_since(mark));
}

// Every General MIDI instrument sounds from its first note, among them
// ones that a partial patch set (freepats) lacks.
TEST_F(MciPlayback, TunesOnEveryGeneralMidiInstrumentSound) {
  const struct {
    std::uint8_t program;
    const char* name;
  } cases[] = {{0, "piano"}, {3, "honky-tonk piano"}, {12, "marimba"}, {52, "choir"},
               {81, "saw lead"}, {108, "kalimba"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int loud = loud_from_first_note(file("lied.mid"), c.program);
    EXPECT_GT(loud, 20) << "loud 10 ms windows in the first 600 ms: " << loud;
  }
}

// A format 1 MIDI file of the given tracks (their events, each with its
// delta time; the end of track is added), 480 ticks a quarter at 120 bpm.
std::string smf(const std::vector<std::string>& tracks) {
  const auto be = [](std::uint32_t v, int bytes) {
    std::string s;
    for (int i = bytes - 1; i >= 0; --i) s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
  };
  std::string f = "MThd" + be(6, 4) + be(1, 2) + be(static_cast<std::uint32_t>(tracks.size()), 2) +
                  be(480, 2);
  for (const std::string& t : tracks) {
    const std::string body = t + std::string("\x00\xff\x2f\x00", 4);
    f += "MTrk" + be(static_cast<std::uint32_t>(body.size()), 4) + body;
  }
  return f;
}

// Four quarter notes on channel CH (0-based), the first at once.
std::string notes(int ch) {
  std::string s;
  for (char key : {'\x3c', '\x40', '\x43', '\x48'}) {
    s += std::string{'\x00', static_cast<char>(0x90 | ch), key, '\x6e'};
    s += std::string{'\x83', '\x60', static_cast<char>(0x80 | ch), key, '\x00'};
  }
  return s;
}

std::string program(int ch, int prog) {
  return std::string{'\x00', static_cast<char>(0xc0 | ch), static_cast<char>(prog)};
}

// The instrument a channel plays comes from the tune's program changes,
// or is the channel's default where a note comes first (a tune opened
// selects its instruments ahead, not when it plays them).
TEST_F(MciPlayback, ChannelsSoundWithAndWithoutProgramChanges) {
  const struct {
    const char* name;
    std::vector<std::string> tracks;
  } cases[] = {
      {"no program change: piano", {notes(0)}},
      {"no program change on the drum channel: drum kit", {notes(9)}},
      {"program change after the first note", {notes(0).substr(0, 4) + program(0, 40) + notes(0)}},
      {"program change in a later track at the same tick", {notes(2), program(2, 56)}},
      {"bank select to a bank the SoundFont lacks", {std::string("\x00\xb3\x00\x05", 4) + program(3, 19) + notes(3)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = file("kanal.mid");
    ASSERT_TRUE(soundtest::write_bytes(path, smf(c.tracks)));
    mci_open(path);
    ASSERT_GT(mci_length(), 0);
    const qint64 mark = DiskOutput::mark();
    mci_play_from(0);
    sleep_ms(600);
    mci_close();
    // A channel without an instrument stays silent; short drum sounds
    // fill only some windows.
    const int loud = soundtest::loud_windows(DiskOutput::peaks_since(mark));
    EXPECT_GT(loud, 5) << "loud 10 ms windows in the first 600 ms: " << loud;
  }
}

// The SoundFont that the portable runtime carries (SF2, or SF3 where the
// build chooses so) plays all 128 instruments. Run with TORMELIN_RUNTIME
// naming a folder that holds it as the runtime does; skipped otherwise.
TEST_F(MciPlayback, CarriedSoundFontPlaysAllInstruments) {
  if (!qEnvironmentVariableIsSet("TORMELIN_RUNTIME"))
    GTEST_SKIP() << "TORMELIN_RUNTIME names no runtime";
  for (int program = 0; program < 128; ++program) {
    const int loud = loud_from_first_note(file("lied.mid"), static_cast<std::uint8_t>(program));
    EXPECT_GT(loud, 20) << "program " << program << ": loud 10 ms windows in 600 ms: " << loud;
  }
}

// One sound format through the whole life of a medium.
struct Format {
  const char* name;
  const char* file;
};

class MciFormat : public MciPlayback, public ::testing::WithParamInterface<Format> {
 protected:
  // Writes a sound of about `ms`; returns its true length.
  double make(const QString& path, int ms) {
    if (QString(GetParam().file).endsWith(u".mid"))
      return soundtest::write_midi(path, ms - 150, ms);
    const QString err = soundtest::write_mp3(path, ms);
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    return ms;
  }
};

TEST_P(MciFormat, KnowsItsLengthPlaysToTheEndAndStaysThere) {
  const QString path = file(GetParam().file);
  const double true_ms = make(path, 1200);
  ASSERT_GT(true_ms, 0);

  mci_open(path);
  const std::int32_t length = mci_length();
  EXPECT_NEAR(length, true_ms, true_ms * 0.05);
  EXPECT_EQ(mci_position(), 0);  // open, not yet playing

  const qint64 mark = DiskOutput::mark();
  mci_play_from(0);
  sleep_ms(300);
  const std::int32_t p1 = mci_position();
  sleep_ms(300);
  const std::int32_t p2 = mci_position();
  EXPECT_GT(p1, 0);
  EXPECT_GT(p2, p1);
  EXPECT_LT(p2, length);

  ASSERT_TRUE(wait_for_end(length + 2000));
  const std::int32_t at_end = mci_position();
  EXPECT_GE(at_end, length);
  sleep_ms(200);
  EXPECT_EQ(mci_position(), at_end);  // ended: it stands still
  EXPECT_EQ(mci_length(), length);

  // The sound reached the output: a good part of the playing time is loud.
  const int loud = soundtest::loud_windows(DiskOutput::peaks_since(mark));
  EXPECT_GT(loud, static_cast<int>(true_ms / 10 * 0.5)) << "loud 10 ms windows: " << loud;

  // Played again from the start after its end.
  mci_play_from(0);
  sleep_ms(200);
  EXPECT_GT(mci_position(), 0);
  EXPECT_LT(mci_position(), length / 2);

  mci_close();
  expect_nothing_open();
}

TEST_P(MciFormat, StopHoldsThePositionAndSilencesPlayFromStartsThere) {
  const QString path = file(GetParam().file);
  const double true_ms = make(path, 2500);
  ASSERT_GT(true_ms, 0);
  mci_open(path);
  mci_play_from(0);
  sleep_ms(700);
  mci_stop();
  const std::int32_t held = mci_position();
  EXPECT_GT(held, 300);
  EXPECT_LT(held, mci_length());

  sleep_ms(100);  // what was already mixed drains
  const qint64 mark = DiskOutput::mark();
  sleep_ms(400);
  EXPECT_EQ(soundtest::loud_windows(DiskOutput::peaks_since(mark)), 0);
  EXPECT_EQ(mci_position(), held);
  mci_stop();  // stopping a stopped medium changes nothing
  EXPECT_EQ(mci_position(), held);

  // From a position inside the medium, and from beyond its end (nothing).
  mci_play_from(1500);
  sleep_ms(200);
  EXPECT_GE(mci_position(), 1500);
  EXPECT_LT(mci_position(), 1500 + 600);
  mci_stop();
  const std::int32_t there = mci_position();
  mci_play_from(mci_length() + 1000);
  mci_play_from(-1);
  sleep_ms(150);
  EXPECT_EQ(mci_position(), there);

  // Closing while it plays silences it and empties the name.
  mci_play_from(0);
  sleep_ms(200);
  mci_close();
  expect_nothing_open();
  sleep_ms(100);
  const qint64 after_close = DiskOutput::mark();
  sleep_ms(300);
  EXPECT_EQ(soundtest::loud_windows(DiskOutput::peaks_since(after_close)), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, MciFormat,
                         ::testing::Values(Format{"Midi", "Berg Tal_pano-sound.mid"},
                                           Format{"Mp3", "Berg Tal_pano-sound.mp3"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MciPlayback, OneMediumAtATimeUnderTheOneName) {
  const double midi_ms = soundtest::write_midi(file("kurz.mid"), 400, 600);
  ASSERT_TRUE(soundtest::write_mp3(file("lang.mp3"), 1500).isEmpty());
  mci_open(file("kurz.mid"));
  const std::int32_t first = mci_length();
  EXPECT_NEAR(first, midi_ms, midi_ms * 0.05);
  mci_open(file("lang.mp3"));  // the name is taken: refused
  EXPECT_EQ(mci_length(), first);
  mci_close();
  mci_open(file("lang.mp3"));
  EXPECT_NEAR(mci_length(), 1500, 75);
}

// Each pass lets through what was pending at its start; a handler that posts
// another shows how many passes there were.
TEST_F(MciPlayback, OpenLetsPendingEventsThroughTwice) {
  ASSERT_TRUE(soundtest::write_midi(file("kurz.mid"), 200, 300) > 0);
  for (const QString& p : {file("kurz.mid"), file("fehlt.mid")}) {
    QObject chain;  // pending links die with it
    int ran = 0;
    std::function<void()> link = [&] {
      ++ran;
      QTimer::singleShot(0, &chain, link);
    };
    QTimer::singleShot(0, &chain, link);
    mci_open(p);
    EXPECT_EQ(ran, 2) << p.toStdString();
    mci_close();
  }
}

}  // namespace
