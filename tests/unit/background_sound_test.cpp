// The background sound on a bare button and timer, with the real media
// layer playing into SDL's disk driver. The timer is given no interval, so
// only the test calls its tick.
#include "background_sound.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#include "mci.h"
#include "payload.h"
#include "sound_fixtures.h"

using media::mci_length;
using media::mci_position;
using soundtest::DiskOutput;

namespace {

void sleep_ms(int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }

class BackgroundSound : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QByteArray old_tmpdir = qgetenv("TMPDIR");
  const QByteArray name = "Berg Tal";
  std::unique_ptr<tk::Button> cmdPlay;
  tk::Timer tmrSound{0, true};

  void SetUp() override {
    qputenv("TMPDIR", QFile::encodeName(tmp()));
    ASSERT_TRUE(QDir().mkpath(tmp()));
    cmdPlay = std::make_unique<tk::Button>(nullptr);
    cmdPlay->hide();
  }
  void TearDown() override {
    media::mci_stop();
    media::mci_close();
    qputenv("TMPDIR", old_tmpdir);
  }

  QString tmp() const { return dir.path() + QStringLiteral("/tmp dir"); }
  QString midi() const { return tmp() + u'/' + QString::fromUtf8(name) + QLatin1String(payload::kMidiSuffix); }
  QString mp3() const { return tmp() + u'/' + QString::fromUtf8(name) + QLatin1String(payload::kOtherSoundSuffix); }

  // Plays the sound named for the program, as the window does after load.
  void play() { media::sound_play(cmdPlay.get(), tmrSound, name); }
};

// Which file play_sound takes, and what it leaves when it finds none.
TEST_F(BackgroundSound, PlaySoundTakesTheMidiBeforeTheMp3) {
  enum class Mid { None, Good, Damaged, Folder };
  const struct Case {
    const char* what;
    Mid mid;
    bool mp3;
    bool shown_before, enabled_before;
    bool shown, enabled;
    char plays;  // 'm' the MIDI, '3' the MP3, '-' nothing
  } cases[] = {
      {"both files", Mid::Good, true, false, false, true, true, 'm'},
      {"only the mp3", Mid::None, true, false, false, true, true, '3'},
      {"a folder named like the midi", Mid::Folder, true, false, false, true, true, '3'},
      // Found but unplayable: the button and the timer as for a good one.
      {"a damaged midi", Mid::Damaged, true, false, false, true, true, '-'},
      {"no file, hidden and stopped", Mid::None, false, false, false, false, false, '-'},
      {"no file, shown and running", Mid::None, false, true, true, true, true, '-'},
  };
  const double midi_ms = soundtest::write_midi(tmp() + QStringLiteral("/good.mid"), 500, 700);
  ASSERT_TRUE(soundtest::write_mp3(tmp() + QStringLiteral("/good.mp3"), 1500).isEmpty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(midi());
    QDir(midi()).removeRecursively();
    QFile::remove(mp3());
    if (c.mid == Mid::Good) {
      ASSERT_TRUE(QFile::copy(tmp() + QStringLiteral("/good.mid"), midi()));
    }
    if (c.mid == Mid::Damaged) {
      ASSERT_TRUE(soundtest::write_bytes(midi(), "MThd-not-really"));
    }
    if (c.mid == Mid::Folder) {
      ASSERT_TRUE(QDir().mkpath(midi()));
    }
    if (c.mp3) {
      ASSERT_TRUE(QFile::copy(tmp() + QStringLiteral("/good.mp3"), mp3()));
    }
    cmdPlay->setVisible(c.shown_before);
    tmrSound.setEnabled(c.enabled_before);
    // Whatever was open before is closed first.
    media::mci_open(tmp() + QStringLiteral("/good.mp3"));

    play();
    EXPECT_EQ(!cmdPlay->isHidden(), c.shown);
    EXPECT_EQ(tmrSound.Enabled(), c.enabled);
    switch (c.plays) {
      case 'm':
        EXPECT_NEAR(mci_length(), midi_ms, midi_ms * 0.05);
        break;
      case '3':
        EXPECT_NEAR(mci_length(), 1500, 75);
        break;
      default:
        EXPECT_EQ(mci_length(), 0);
    }
    if (c.plays != '-') {  // playing from its start
      sleep_ms(150);
      const std::int32_t p = mci_position();
      EXPECT_GT(p, 0);
      EXPECT_LT(p, 400);
    }
  }
}

// A name too long for the file system cannot be tested for: that counts as
// found, and the open after it fails without a word.
TEST_F(BackgroundSound, AnExistenceTestThatCannotBeMadeCountsAsFound) {
  tmrSound.setEnabled(false);
  media::sound_play(cmdPlay.get(), tmrSound, QByteArray(300, 'x'));
  EXPECT_FALSE(cmdPlay->isHidden());
  EXPECT_TRUE(tmrSound.Enabled());
  EXPECT_EQ(mci_length(), 0);
}

TEST_F(BackgroundSound, TickRestartsFromTheStartOnlyAtTheEnd) {
  ASSERT_GT(soundtest::write_midi(midi(), 600, 1200), 0);
  play();
  const std::int32_t length = mci_length();
  ASSERT_GT(length, 0);
  sleep_ms(300);
  const std::int32_t before = mci_position();
  media::sound_tick();  // not at the end: plays on
  sleep_ms(100);
  EXPECT_GT(mci_position(), before);

  QElapsedTimer t;
  t.start();
  while (mci_position() < length && t.elapsed() < 3000) sleep_ms(20);
  ASSERT_GE(mci_position(), length);
  const qint64 mark = DiskOutput::mark();
  media::sound_tick();
  sleep_ms(250);
  const std::int32_t again = mci_position();
  EXPECT_GT(again, 0);
  EXPECT_LT(again, length);
  EXPECT_GT(soundtest::loud_windows(DiskOutput::peaks_since(mark)), 0);
}

TEST_F(BackgroundSound, ClickStopsThenTheNextClickPlaysFromTheStart) {
  ASSERT_TRUE(soundtest::write_mp3(mp3(), 2500).isEmpty());
  play();
  sleep_ms(800);

  media::sound_click(tmrSound);
  EXPECT_FALSE(tmrSound.Enabled());
  const std::int32_t held = mci_position();
  EXPECT_GT(held, 500);
  sleep_ms(100);
  qint64 mark = DiskOutput::mark();
  sleep_ms(300);
  media::sound_tick();  // a stray tick: the stop holds below the end
  sleep_ms(100);
  EXPECT_EQ(mci_position(), held);
  EXPECT_EQ(soundtest::loud_windows(DiskOutput::peaks_since(mark)), 0);

  mark = DiskOutput::mark();
  media::sound_click(tmrSound);
  EXPECT_TRUE(tmrSound.Enabled());
  sleep_ms(200);
  const std::int32_t p = mci_position();
  EXPECT_GT(p, 0);
  EXPECT_LT(p, held);
  EXPECT_GT(soundtest::loud_windows(DiskOutput::peaks_since(mark)), 5);

  // With nothing playable the click still toggles the timer.
  media::mci_close();
  media::sound_click(tmrSound);
  EXPECT_FALSE(tmrSound.Enabled());
  media::sound_click(tmrSound);
  EXPECT_TRUE(tmrSound.Enabled());
  EXPECT_EQ(mci_length(), 0);
}

}  // namespace
