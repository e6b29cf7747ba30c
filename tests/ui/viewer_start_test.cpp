// The wide viewer's window built from packaged fixtures (offscreen).
#include <QApplication>
#include <QCoreApplication>
#include <QTest>

#include <cmath>

#include "payload.h"
#include "ui_fixtures.h"

using uitest::image_bytes;
using uitest::Package;
using uitest::ten_records;
using uitest::ViewerFixture;

namespace {

// The one message a stub without a package shows; the bare-stub test compares it with the text of
// the only error box.
const QString kNoPanorama =
    QStringLiteral("Fehler: Es wurde kein Panorama gefunden, das Programm wird beendet!");

// Adds nothing to ViewerFixture. Each test gets load, form, the collected error and info boxes and
// the helpers for the temporary folder from it.
class ViewerStart : public ViewerFixture {};

// isHidden reports only the widget's own hidden flag, so a button counts as shown even while an
// ancestor is not on screen.
bool hidden(QWidget* w) { return w->isHidden(); }

}  // namespace

TEST_F(ViewerStart, ShowsThePictureWithTitleControlsAndCopiesEdgeToEdge) {
  Package p;
  p.picture = image_bytes(2400, 300, "JPEG");
  p.hotspots = ten_records(3);
  p.with_sound = true;
  // The sound bytes need not play: this test only checks that the sound file is written and later
  // deleted.
  p.sound = "MThd-not-really";
  ASSERT_TRUE(load(p));
  viewer::frmViewer& f = *form;

  EXPECT_EQ(f.windowTitle(), "Zelvorin  - Panorama: Berg Tal  Groesse: 2400x300 Pixel");
  EXPECT_TRUE(f.isVisible());
  EXPECT_TRUE(f.isMaximized());

  // The class name in the failure message tells which of the seven controls was disabled.
  for (QWidget* w : std::initializer_list<QWidget*>{f.Command4, f.Command1, f.Command2,
                                                     f.slider1, f.slider2, f.Option1[0],
                                                     f.Option1[1]})
    EXPECT_TRUE(w->isEnabled()) << w->metaObject()->className();
  EXPECT_TRUE(f.Option1[0]->Value());
  EXPECT_FALSE(f.Option1[1]->Value());
  EXPECT_FALSE(hidden(f.cmdPlay));
  EXPECT_FALSE(hidden(f.Command3));
  // The count in the tool tip follows the records packed in, three here.
  EXPECT_EQ(f.Command3->toolTip(), "Hotspots anzeigen, Anzahl: 3");
  EXPECT_EQ(f.package.hot_count, 3);
  EXPECT_TRUE(hidden(f.Label5));
  EXPECT_FALSE(hidden(f.Picture1));
  EXPECT_TRUE(hidden(f.Picture5));
  EXPECT_EQ(f.unscaled.size(), QSize(2400, 300));

  // State after start-up.
  EXPECT_TRUE(f.scroll_on);
  EXPECT_FLOAT_EQ(f.scroll_step, 1.0f);
  EXPECT_FALSE(f.alternating);
  EXPECT_EQ(f.package.start_mode, "K");
  EXPECT_EQ(f.pic_pixels, 2400 * 300);
  EXPECT_TRUE(f.Timer1.Enabled());
  EXPECT_EQ(f.tmrSound.Interval(), 100);

  // The two copies share one picture and lie edge to edge, centred above
  // the tool bar.
  EXPECT_EQ(f.pic1Links->Picture().cacheKey(), f.pic2Rechts->Picture().cacheKey());
  // At 100 % the left edges of the copies lie exactly one picture width, 2400, apart. fabs accepts
  // either copy being the left one.
  EXPECT_FLOAT_EQ(std::fabs(f.pic2Rechts->Left() - f.pic1Links->Left()), 2400.0f);
  EXPECT_FLOAT_EQ(f.pic1Links->Top(), f.pic2Rechts->Top());
  // The picture is centred in the height left above the tool bar. For example, a 1000-pixel window
  // with a 40-pixel bar gives (1000 - 300 - 40) / 2 = 330. The tolerance of 0.5 allows for
  // rounding to whole pixels.
  EXPECT_NEAR(f.pic1Links->Top(), (f.height() - 300 - f.Picture4->Height()) / 2.0f, 0.5f);
  EXPECT_FALSE(hidden(f.pic1Links));
  EXPECT_FALSE(hidden(f.pic2Rechts));
  EXPECT_FALSE(hidden(f.picHintergrund));

  // The tool bar lies along the bottom, its contents centred.
  EXPECT_FLOAT_EQ(f.Picture4->Top() + f.Picture4->Height(), static_cast<float>(f.height()));
  EXPECT_FLOAT_EQ(f.Frame1->Left(), (f.width() - f.Frame1->Width()) / 2);

  // The picture file is gone once the window shows; the sound stays.
  EXPECT_FALSE(exists(payload::kPictureSuffix));
  EXPECT_TRUE(exists(payload::kMidiSuffix));
  EXPECT_TRUE(error_boxes.empty());

  // Closing deletes the sound file.
  f.close();
  EXPECT_FALSE(exists(payload::kMidiSuffix));
  EXPECT_FALSE(exists(payload::kOtherSoundSuffix));
}

TEST_F(ViewerStart, PackageWithoutHotspotsOrSoundHidesTheirButtons) {
  Package p;
  p.picture = image_bytes(3000, 200);
  ASSERT_TRUE(load(p));
  EXPECT_TRUE(hidden(form->cmdPlay));
  EXPECT_TRUE(hidden(form->Command3));
  EXPECT_EQ(form->Command3->toolTip(), "Hotspots anzeigen, Anzahl: 0");
  EXPECT_EQ(form->package.hot_count, 0);
}

TEST_F(ViewerStart, SizeRangeFollowsPictureAndScreen) {
  struct Case {
    const char* name;
    int w, h, screen;
    int min, max, value;
    bool mode_button;
    const char* format = "PNG";
  };
  // In each case min is screen * 100 / w, rounded up: 192000 / 800 = 240, 192000 / 8000 = 24,
  // 192000 / 20000 = 9.6 → 10.
  const Case cases[] = {
      // Shown at 240 %, 1920 pixels wide: wider than the 1000-pixel window.
      {"narrower than the screen", 800, 600, 1920, 240, 480, 240, true},
      {"wider than the screen", 8000, 1000, 1920, 24, 193, 100, true},
      {"a JPEG read straight at its capped start size", 20000, 1200, 1920, 10, 81, 81, true, "JPEG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Package p;
    p.picture = image_bytes(c.w, c.h, c.format);
    ASSERT_TRUE(load(p, c.screen));
    EXPECT_EQ(form->windowTitle(),
              QString("Zelvorin  - Panorama: Berg Tal  Groesse: %1x%2 Pixel").arg(c.w).arg(c.h));
    // A window narrower than the picture offers the swinging mode.
    form->showNormal();
    form->resize(1000, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->slider2->Min(), c.min);
    EXPECT_EQ(form->slider2->Max(), c.max);
    EXPECT_EQ(form->slider2->Value(), c.value);
    EXPECT_TRUE(form->slider2->isEnabled());
    // The picture starts at the size the bar shows.
    EXPECT_FLOAT_EQ(form->pic1Links->Width(), static_cast<float>(c.w * c.value / 100));
    EXPECT_FLOAT_EQ(form->pic2Rechts->Left(), form->pic1Links->Left() + c.w * c.value / 100);
    EXPECT_EQ(form->Label3->Caption(), c.value == 100 ? QString("Size: 100%")
                                                      : QString("Size: %1 %").arg(c.value));
    // Each start width (1920, 8000, 20000 * 81 / 100 = 16200) exceeds the 1000-pixel window, so
    // each case expects the mode button enabled.
    EXPECT_EQ(form->Command6->isEnabled(), c.mode_button);
    EXPECT_FLOAT_EQ(form->Frame1->Left(), (1000 - form->Frame1->Width()) / 2);
    EXPECT_NEAR(form->pic1Links->Top(),
                (700 - c.h * c.value / 100 - form->Picture4->Height()) / 2.0f, 0.01f);
    form->close();
  }
}

TEST_F(ViewerStart, PicturesAboveThirtyMegapixelsKeepTheirSize) {
  struct Case {
    int w, h;
    bool enabled;
  };
  // 6000 x 5000 is exactly 30,000,000 pixels and may still be resized. One more row, 30,006,000
  // pixels, pins the bar at 100.
  for (const Case& c : {Case{6000, 5000, true}, Case{6000, 5001, false}}) {
    SCOPED_TRACE(c.h);
    Package p;
    p.picture = image_bytes(c.w, c.h, "BMP");
    ASSERT_TRUE(load(p));
    EXPECT_EQ(form->slider2->isEnabled(), c.enabled);
    if (!c.enabled) {
      // The bar shows the size on screen, and no other.
      EXPECT_EQ(form->slider2->Min(), 100);
      EXPECT_EQ(form->slider2->Max(), 100);
      EXPECT_EQ(form->slider2->Value(), 100);
      // A pinned bar refuses any other value, and the copies keep their width.
      EXPECT_FALSE(form->slider2->setValue(50));
      EXPECT_FLOAT_EQ(form->pic1Links->Width(), 6000.0f);
    }
    form->close();
  }
}

// Bytes that are no picture still open a window: the title reads 0x0, the copies have no width and
// the picture file is deleted all the same.
TEST_F(ViewerStart, UnreadablePictureOpensOnBlack) {
  Package p;
  p.picture = "this is not a picture at all";
  ASSERT_TRUE(load(p));
  EXPECT_EQ(form->windowTitle(), "Zelvorin  - Panorama: Berg Tal  Groesse: 0x0 Pixel");
  EXPECT_FLOAT_EQ(form->pic1Links->Width(), 0.0f);
  EXPECT_FALSE(exists(payload::kPictureSuffix));
}

TEST_F(ViewerStart, BareStubShowsTheOneMessageAndNoWindow) {
  // Stale files of an earlier run go first.
  for (const char* suffix :
       {payload::kPictureSuffix, payload::kMidiSuffix, payload::kOtherSoundSuffix}) {
    QFile stale(temp_file(suffix));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  }
  EXPECT_FALSE(load_bytes("just a program without any package"));
  ASSERT_EQ(error_boxes.size(), 1u);
  EXPECT_EQ(error_boxes[0].first, "Berg Tal");
  EXPECT_EQ(error_boxes[0].second, kNoPanorama);
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(QDir(tmp()).isEmpty()) << tmp_listing();
}

TEST_F(ViewerStart, BrokenPackagesEndQuietlyAndLeaveNoFiles) {
  struct Case {
    const char* name;
    Package p;
  };
  Package no_marker;
  no_marker.picture = image_bytes(100, 100);
  no_marker.with_hotspot_marker = false;
  Package bad_hotspots;
  bad_hotspots.picture = image_bytes(100, 100);
  // Hotspot data that cannot be read. The sound is included so that the empty-folder check also
  // covers a sound file that may have been written before the failure.
  bad_hotspots.hotspots = "1#2#3";
  bad_hotspots.with_sound = true;
  bad_hotspots.sound = "ID3";
  for (const Case& c : {Case{"no hotspot marker", no_marker}, Case{"bad hotspots", bad_hotspots}}) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(load(c.p));
    EXPECT_TRUE(error_boxes.empty());
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(QDir(tmp()).isEmpty()) << tmp_listing();
  }
}

TEST_F(ViewerStart, AboutBoxIsTitledWithTheProgramName) {
  Package p;
  p.picture = image_bytes(100, 50);
  ASSERT_TRUE(load(p));
  QTest::mouseClick(form->Command4, Qt::LeftButton);
  ASSERT_EQ(info_boxes.size(), 1u);
  EXPECT_EQ(info_boxes[0].first, "Berg Tal");
  EXPECT_FALSE(info_boxes[0].second.isEmpty());
}

TEST_F(ViewerStart, StartModeIsTheLastByte) {
  for (char mode : {'A', 'a', 'K', '\xE4'}) {
    Package p;
    p.picture = image_bytes(100, 50);
    p.mode = mode;
    ASSERT_TRUE(load(p));
    // The cast through unsigned char makes '\xE4' the code 228. Without it, a signed char would
    // pass -28 to QChar.
    EXPECT_EQ(form->package.start_mode, QString(QChar(static_cast<unsigned char>(mode))));
    form->close();
  }
}
