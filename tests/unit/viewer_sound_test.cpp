// The wide viewer's sound loop on the real window (offscreen), its sound in
// SDL's disk output: a package with a tune of about a second.
#include <gtest/gtest.h>

#include <QTest>

#include "mci.h"
#include "payload.h"
#include "sound_fixtures.h"
#include "ui_fixtures.h"

using soundtest::DiskOutput;

namespace {

class ViewerSound : public uitest::ViewerFixture {};

// Quiet 10 ms windows that part two plays: the tune's rest less the piano's
// fading.
constexpr int kGapWindows = 12;

// Lets the window run until the tune is early in its notes, so that what
// follows would be heard if the sound went on.
bool wait_for_notes() {
  for (int i = 0; i < 300; ++i) {
    const std::int32_t p = media::mci_position();
    if (p >= 20 && p <= 150) return true;
    QTest::qWait(5);
  }
  return false;
}

TEST_F(ViewerSound, LoopsTheTuneStopsOnTheButtonAndStartsAgainFromTheBeginning) {
  // 450 ms of notes, 600 ms of rest.
  const midi::Song song = soundtest::tune(450, 1050);
  uitest::Package p;
  p.picture = uitest::image_bytes(2400, 300, "PNG");
  p.hotspots = uitest::ten_records(0);
  p.with_sound = true;
  p.sound = midi::write_smf(song);

  const qint64 start = DiskOutput::mark();
  ASSERT_TRUE(load(p));
  viewer::frmViewer& f = *form;
  EXPECT_FALSE(f.cmdPlay->isHidden());
  EXPECT_TRUE(f.tmrSound.Enabled());
  EXPECT_EQ(f.cmdPlay->toolTip(), "Sound Start/Stop");
  EXPECT_NEAR(media::mci_length(), midi::duration_ms(song), midi::duration_ms(song) * 0.05);

  QTest::qWait(3000);
  const int bursts = soundtest::sound_bursts(DiskOutput::peaks_since(start), kGapWindows);
  EXPECT_GE(bursts, 2);
  EXPECT_LE(bursts, 4);

  // Stop: no tick starts it again.
  ASSERT_TRUE(wait_for_notes());
  QTest::mouseClick(f.cmdPlay, Qt::LeftButton);
  EXPECT_FALSE(f.tmrSound.Enabled());
  const std::int32_t held = media::mci_position();
  QTest::qWait(150);
  const qint64 stopped = DiskOutput::mark();
  QTest::qWait(1500);
  EXPECT_EQ(soundtest::loud_windows(DiskOutput::peaks_since(stopped)), 0);
  EXPECT_EQ(media::mci_position(), held);

  // Again: from the beginning, and looping once more.
  const qint64 again = DiskOutput::mark();
  QTest::mouseClick(f.cmdPlay, Qt::LeftButton);
  EXPECT_TRUE(f.tmrSound.Enabled());
  EXPECT_LT(media::mci_position(), 100);
  QTest::qWait(1700);
  EXPECT_GE(soundtest::sound_bursts(DiskOutput::peaks_since(again), kGapWindows), 2);

  // Closing stops and closes the medium, then deletes the sound file.
  ASSERT_TRUE(wait_for_notes());
  f.close();
  EXPECT_FALSE(f.tmrSound.Enabled());
  EXPECT_EQ(media::mci_length(), 0);
  EXPECT_FALSE(exists(payload::kMidiSuffix));
  QTest::qWait(150);
  const qint64 closed = DiskOutput::mark();
  QTest::qWait(300);
  EXPECT_EQ(soundtest::loud_windows(DiskOutput::peaks_since(closed)), 0);
}

TEST_F(ViewerSound, PackageWithoutSoundShowsNoButtonAndStaysQuiet) {
  uitest::Package p;
  p.picture = uitest::image_bytes(2400, 300, "PNG");
  p.hotspots = uitest::ten_records(0);
  const qint64 start = DiskOutput::mark();
  ASSERT_TRUE(load(p));
  QTest::qWait(400);  // ticks find nothing open
  EXPECT_TRUE(form->cmdPlay->isHidden());
  EXPECT_TRUE(form->tmrSound.Enabled());
  EXPECT_EQ(media::mci_length(), 0);
  EXPECT_EQ(soundtest::loud_windows(DiskOutput::peaks_since(start)), 0);
}

}  // namespace
