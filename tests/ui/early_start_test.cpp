// Both viewers started while their picture is still being decoded: the window
// shows the part its first view needs, then the whole, and what it shows does
// not change when the whole comes.
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include "early_picture.h"
#include "frmViewer.h"
#include "frmViewerVertikal.h"
#include "band_scale.h"
#include "jpeg_decode.h"
#include "picture.h"
#include "picture_fixtures.h"
#include "ui_fixtures.h"

namespace {

// A picture whose every pixel differs from its neighbours, so that any shift
// or other decoding shows.
QImage noisy(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  unsigned seed = 11;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int n = static_cast<int>(seed >> 26);
      img.setPixel(x, y, qRgb((x / 7 + n) & 255, (y / 5 + 2 * n) & 255, (x / 3 + y / 3 + n) & 255));
    }
  return img;
}

QImage decoded(const std::string& jpeg) {
  QImage out;
  picture::decode_jpeg(reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size(), 1 << 30, out);
  return out;
}

class EarlyStart : public uitest::TempDirFixture {
 protected:
  std::unique_ptr<form::PanoramaForm> form;
  std::shared_ptr<form::EarlyPicture> early;

  void TearDown() override {
    form.reset();
    early.reset();
    TempDirFixture::TearDown();
  }

  // Starts a viewer on `jpeg` with the early decoding held back (at its
  // start, or after `held_after` rows), so that the start finds it
  // unfinished.
  bool load(bool tall, const std::string& jpeg, char mode = 'K', int held_after = 0) {
    uitest::Package p;
    p.picture = jpeg;
    p.mode = mode;
    form::ViewerEnv env;
    env.own_file = payload::OwnFile::at(QFile::encodeName(write_file("Berg", p.bytes())));
    env.screen_width = 1920;
    env.screen_height = 1080;
    env.error_box = [](const QString&, const QString&) {};
    env.info_box = env.error_box;
    early = form::EarlyPicture::start(env.own_file);
    if (held_after > 0)
      early->pause_after(held_after);
    else
      early->pause();
    QElapsedTimer held;
    held.start();
    while (!early->done() && early->progress() * early->rows_total() < std::max(held_after, 1) &&
           held.elapsed() < 20000)
      QThread::msleep(1);
    env.early = early;
    bool ok = false;
    if (tall) {
      auto f = std::make_unique<vertikal::frmViewerVertikal>(env);
      ok = f->Form_Load();
      form = std::move(f);
    } else {
      auto f = std::make_unique<viewer::frmViewer>(env);
      ok = f->Form_Load();
      form = std::move(f);
    }
    if (ok) {
      form->Timer1.setEnabled(false);
      form->showNormal();
      form->resize(1920, 1080);
      QCoreApplication::processEvents();
    }
    return ok;
  }

  // Lets the decoding go on; true once the window has taken its result.
  bool let_whole_in() {
    early->resume();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000) {
      QCoreApplication::processEvents();
      if (early.use_count() == 1 && early->done())
        return true;  // the window let go of it: taken
      QTest::qWait(5);
    }
    return false;
  }

  QImage view() const { return form->picHintergrund->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

TEST_F(EarlyStart, TheFirstPartAndTheWholeShowTheSamePixels) {
  const QImage wide = noisy(6000, 1300), tall = noisy(1500, 6000);
  QImage adobe = wide;
  adobe.setColorSpace(QColorSpace::AdobeRgb);
  // Held at the start, a part is decoded for the first view; held after the
  // rows of the first view (decoded in their place), those rows are shown.
  const struct {
    const char* name;
    bool tall;
    std::string jpeg;
    char mode;
    int held_after;
  } cases[] = {
      {"wide", false, picturetest::jpeg_of(wide), 'K', 0},
      {"wide, turned by EXIF", false,
       picturetest::with_exif(picturetest::jpeg_of(wide.transformed(QTransform().rotate(-90))), 6, false), 'K', 0},
      {"wide, Adobe RGB", false, picturetest::jpeg_of(adobe), 'K', 0},
      {"wide, its first view's rows decoded", false, picturetest::jpeg_of(wide), 'K', 1280},
      {"tall from the top", true, picturetest::jpeg_of(tall), 'K', 2500},
      {"tall from the bottom", true, picturetest::jpeg_of(tall), 'A', 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage want = decoded(c.jpeg);
    ASSERT_FALSE(want.isNull());
    ASSERT_TRUE(load(c.tall, c.jpeg, c.mode, c.held_after));
    EXPECT_TRUE(form->pic1Links->showsPart());
    const QSize shown = form->pic1Links->Picture().size();
    if (c.held_after == 0) {
      EXPECT_LT(shown.width() * shown.height(), want.width() * want.height() / 2);
    } else {
      EXPECT_EQ(shown.width(), want.width());  // the rows, whole
      EXPECT_GT(shown.height(), 0);
      EXPECT_LE(shown.height(), c.held_after);
    }
    EXPECT_EQ(form->pic1Links->Width(), want.width());  // laid out at the whole's size
    EXPECT_EQ(form->pic1Links->Height(), want.height());
    EXPECT_TRUE(form->windowTitle().contains(QStringLiteral("%1x%2").arg(want.width()).arg(want.height())));
    const QImage first = view();
    const QString file = tmp() + QStringLiteral("/Berg_pic_pano.tmp");
    EXPECT_TRUE(QFileInfo::exists(file));  // kept until the whole is in
    ASSERT_TRUE(let_whole_in());
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(form->pic1Links->showsPart());
    EXPECT_EQ(picturetest::worst_difference(form->pic1Links->Picture().toImage(), want), 0);
    EXPECT_EQ(picturetest::worst_difference(view(), first), 0);
    // The first view showed the picture, not the background.
    const QImage& f = first;
    EXPECT_NE(f.pixel(f.width() / 2, f.height() / 2), qRgb(0, 0, 0));
    EXPECT_NE(f.pixel(f.width() / 2 + 300, f.height() / 4), qRgb(0, 0, 0));
    form.reset();
  }
}

TEST_F(EarlyStart, ASizeChosenBeforeTheWholeComesStays) {
  const std::string jpeg = picturetest::jpeg_of(noisy(6000, 1300));
  ASSERT_TRUE(load(false, jpeg));
  ASSERT_TRUE(form->pic1Links->showsPart());
  form->slider2->setValue(50);
  ASSERT_TRUE(let_whole_in());
  EXPECT_EQ(form->pic1Links->Picture().size(), QSize(3000, 650));
  EXPECT_FALSE(form->pic1Links->showsPart());
}

TEST_F(EarlyStart, AWholeNotDecodedEarlyIsReadAsEver) {
  const std::string jpeg = picturetest::jpeg_of(noisy(6000, 1300));
  ASSERT_TRUE(load(false, jpeg));
  ASSERT_TRUE(form->pic1Links->showsPart());
  early->stop();  // the early decoding ends without a picture
  ASSERT_TRUE(let_whole_in());
  EXPECT_FALSE(form->pic1Links->showsPart());
  EXPECT_EQ(form->pic1Links->Picture().size(), QSize(6000, 1300));
  EXPECT_EQ(picturetest::worst_difference(form->pic1Links->Picture().toImage(), decoded(jpeg)), 0);
}

TEST_F(EarlyStart, OtherPicturesAndSizesAreReadAsEver) {
  // A PNG, and a JPEG shorter than the screen (shown larger): no part.
  ASSERT_TRUE(load(false, uitest::image_bytes(5000, 900)));
  EXPECT_FALSE(form->pic1Links->showsPart());
  EXPECT_EQ(form->pic1Links->Picture().size(), QSize(5000, 900));
  ASSERT_TRUE(load(true, picturetest::jpeg_of(noisy(400, 700))));
  EXPECT_FALSE(form->pic1Links->showsPart());
  EXPECT_GT(form->pic1Links->Picture().height(), 700);
}

// A large size is shown by parts: what the window shows first is made alone,
// the whole follows from the other processor, and the window's picture does
// not change when it comes.
TEST_F(EarlyStart, LargeSizesAreShownByPartsWithoutAJump) {
  for (const bool tall : {false, true}) {
    SCOPED_TRACE(tall ? "tall" : "wide");
    const QImage src = tall ? noisy(2000, 9000) : noisy(9000, 2000);
    const std::string jpeg = picturetest::jpeg_of(src);
    ASSERT_TRUE(load(tall, jpeg, 'K', 2000));
    ASSERT_TRUE(let_whole_in());
    const QImage own = decoded(jpeg);
    for (const int percent : {80, 70}) {
      SCOPED_TRACE(percent);
      form->slider2->setValue(percent);
      form->Timer1.setEnabled(false);
      ASSERT_EQ(form->slider2->Value(), percent);
      const QSize size = picture::copy_size(own.size(), 0, 0, static_cast<float>(percent));
      EXPECT_TRUE(form->pic1Links->showsPart());
      EXPECT_EQ(form->pic1Links->Width(), size.width());
      const QImage first = view();
      QElapsedTimer t;
      t.start();
      while (form->pic1Links->showsPart() && t.elapsed() < 20000)
        QTest::qWait(5);
      ASSERT_FALSE(form->pic1Links->showsPart());
      EXPECT_EQ(form->pic1Links->Picture().toImage(), picture::scaled_copy(own, size));
      EXPECT_EQ(picturetest::worst_difference(view(), first), 0);
    }
    // Back to its own size: the picture itself again.
    form->slider2->setValue(100);
    EXPECT_FALSE(form->pic1Links->showsPart());
    EXPECT_EQ(form->pic1Links->Picture().toImage(), own);
    form.reset();
  }
}

}  // namespace
