// The size scroll bar of the wide viewer (offscreen).
#include <QPaintEvent>
#include <QTest>

#include <sys/resource.h>

#include <fstream>
#include <string>

#include "picture.h"
#include "picture_file.h"
#include "ui_fixtures.h"

using uitest::image_bytes;
using uitest::Package;
using uitest::ViewerFixture;

namespace {

class ViewerSize : public ViewerFixture {
 protected:
  // 4000 x 1000 on a 1920 screen: size 48 .. 200 %, value 100, so start-up
  // changes nothing.
  void SetUp() override {
    ViewerFixture::SetUp();
    Package p;
    p.picture = image_bytes(4000, 1000);
    p.hotspots = uitest::ten_records(2);
    ASSERT_TRUE(load(p));
    f = form.get();
  }
  viewer::frmViewer* f = nullptr;
};

}  // namespace

TEST_F(ViewerSize, EveryChangeRescalesTheFirstToo) {
  // At 100 % the start made no copy: the copies show the picture as read.
  EXPECT_EQ(f->pic1Links->Picture().cacheKey(), f->unscaled.at(QSize(4000, 1000)).cacheKey());
  f->Timer1.setEnabled(false);  // no tick may move the copies meanwhile
  f->pic1Links->Move(-300, 12);  // an offset from a drag
  ASSERT_TRUE(f->slider2->setValue(150));
  EXPECT_EQ(f->Label3->Caption(), "Size: 150 %");
  EXPECT_FLOAT_EQ(f->pic1Links->Width(), 6000.0f);
  EXPECT_FLOAT_EQ(f->pic1Links->Height(), 1500.0f);
  EXPECT_FLOAT_EQ(f->pic1Links->Left(), 0.0f);
  EXPECT_FLOAT_EQ(f->pic2Rechts->Left(), 6000.0f);
  EXPECT_FLOAT_EQ(f->pic1Links->Top(),
                  static_cast<float>(static_cast<int>(f->picHintergrund->ScaleHeight() - 1500 -
                                                      f->Picture4->Height()) /
                                     2));
  EXPECT_FLOAT_EQ(f->pic2Rechts->Top(), f->pic1Links->Top());
  // One picture object for both copies; the unscaled one stays as it was.
  EXPECT_EQ(f->pic1Links->Picture().cacheKey(), f->pic2Rechts->Picture().cacheKey());
  EXPECT_EQ(f->unscaled.size(), QSize(4000, 1000));
  EXPECT_TRUE(f->Timer1.Enabled());
  EXPECT_TRUE(f->scroll_on);
  EXPECT_FLOAT_EQ(f->scroll_step, 1.0f);
  EXPECT_EQ(f->Command3->toolTip(), "Hotspots anzeigen");

  // Back to 100: the unscaled picture itself, not the 150 % copy scaled back.
  ASSERT_TRUE(f->slider2->setValue(100));
  EXPECT_EQ(f->pic1Links->Picture().size(), QSize(4000, 1000));
  EXPECT_EQ(f->pic1Links->Picture().toImage(), f->unscaled.at(QSize(4000, 1000)).toImage());
  EXPECT_EQ(f->pic2Rechts->Picture().cacheKey(), f->pic1Links->Picture().cacheKey());
}

TEST_F(ViewerSize, ChangeWhileStoppedStaysStopped) {
  f->slider2->setValue(120);  // the first change
  QTest::mouseClick(f->Command2, Qt::LeftButton);
  QTest::mouseClick(f->Option1[0], Qt::LeftButton);  // timer on, scroll_on still false
  ASSERT_TRUE(f->Timer1.Enabled());
  f->slider2->setValue(80);
  EXPECT_FLOAT_EQ(f->pic1Links->Width(), 3200.0f);
  EXPECT_FALSE(f->Timer1.Enabled());
  EXPECT_FALSE(f->scroll_on);
}

TEST_F(ViewerSize, DraggingTheThumbOnlyMovesTheLabel) {
  f->slider2->setValue(120);
  f->slider2->setSliderDown(true);
  f->slider2->setSliderPosition(170);
  EXPECT_EQ(f->Label3->Caption(), "Size: 170 %");
  EXPECT_FLOAT_EQ(f->pic1Links->Width(), 4800.0f);
  f->slider2->setSliderDown(false);  // released: one rescale
  EXPECT_EQ(f->slider2->Value(), 170);
  EXPECT_FLOAT_EQ(f->pic1Links->Width(), 6800.0f);
  EXPECT_EQ(f->Label3->Caption(), "Size: 170 %");
}

#if defined(__SANITIZE_ADDRESS__)
#define TORMELIN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TORMELIN_ASAN 1
#endif
#endif

TEST_F(ViewerSize, ASizeWithoutMemoryLeavesTheBarAtTheSizeShown) {
#ifdef TORMELIN_ASAN
  GTEST_SKIP() << "the address sanitizer needs its address space";
#else
  ASSERT_TRUE(f->slider2->setValue(80));
  // Address space for small things, but not for the 6000 x 1500 copy (36 MB).
  std::ifstream status("/proc/self/status");
  long long vm_kb = 0;
  for (std::string key; status >> key;)
    if (key == "VmSize:") {
      status >> vm_kb;
      break;
    }
  ASSERT_GT(vm_kb, 0);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
  rlimit tight = old;
  tight.rlim_cur = static_cast<rlim_t>(vm_kb + 16 * 1024) * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  const bool accepted = f->slider2->setValue(150);
  setrlimit(RLIMIT_AS, &old);
  EXPECT_TRUE(accepted);
  // The bar and its label went back to what is on screen.
  EXPECT_EQ(f->slider2->Value(), 80);
  EXPECT_EQ(f->Label3->Caption(), "Size: 80 %");
  EXPECT_FLOAT_EQ(f->pic1Links->Width(), 3200.0f);
  EXPECT_FLOAT_EQ(f->pic2Rechts->Width(), 3200.0f);
  ASSERT_TRUE(f->slider2->setValue(150));  // with memory again it works
  EXPECT_FLOAT_EQ(f->pic1Links->Width(), 6000.0f);
#endif
}

TEST_F(ViewerSize, ShowScaledMakesOneSharedPictureOfEachFormat) {
  tk::PictureBox a(nullptr), b(nullptr);
  a.setAutoSize(true);
  b.setAutoSize(true);
  for (const char* format : {"JPEG", "PNG", "BMP"}) {  // Qt writes no GIF
    SCOPED_TRACE(format);
    const QString path = write_file("picture", image_bytes(400, 100, format));
    const picture::Unscaled unscaled =
        picture::read_picture(QFile::encodeName(path), 30000000).unscaled;
    ASSERT_EQ(unscaled.size(), QSize(400, 100));
    for (int percent : {50, 100, 333}) {
      ASSERT_TRUE(form::show_scaled(unscaled, percent, {&a, &b})) << percent;
      const QSize want = picture::copy_size(QSize(400, 100), 0, 0, static_cast<float>(percent));
      EXPECT_EQ(a.Picture().size(), want);
      EXPECT_EQ(a.Picture().cacheKey(), b.Picture().cacheKey());
      EXPECT_FLOAT_EQ(b.Width(), static_cast<float>(want.width()));
      // The fixture is blue above green: so is every size.
      const QImage img = a.Picture().toImage();
      EXPECT_GT(qBlue(img.pixel(want.width() / 2, want.height() / 5)), 120);
      EXPECT_GT(qGreen(img.pixel(want.width() / 2, want.height() * 4 / 5)), 90);
    }
  }
  // Nothing kept for other sizes (a picture never resized): the boxes stay empty.
  EXPECT_FALSE(form::show_scaled(picture::Unscaled(), 50, {&a, &b}));
  EXPECT_TRUE(a.Picture().isNull());
}

namespace {
// The largest area a widget was asked to paint.
class PaintArea : public QObject {
 public:
  QRect largest;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      const QRect r = static_cast<QPaintEvent*>(e)->rect();
      if (r.width() * static_cast<qint64>(r.height()) >
          largest.width() * static_cast<qint64>(largest.height()))
        largest = r;
    }
    return false;
  }
};
}  // namespace

TEST(PictureBox, SixtyThousandPixelsPaintOnlyTheVisiblePartInPlace) {
  // A picture box is a widget without a window of its own, so X11's 16-bit
  // window coordinates do not apply: a box 60000 pixels long sits at any
  // offset inside the view, and painting draws only the part in view.
  for (bool tall : {false, true}) {
    SCOPED_TRACE(tall ? "tall" : "wide");
    const QSize size = tall ? QSize(40, 60000) : QSize(60000, 40);
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) {
        const int along = tall ? y : x;
        img.setPixel(x, y, qRgb(along % 256, (along / 256) % 256, 128));
      }
    QWidget view;
    view.resize(tall ? QSize(40, 300) : QSize(300, 40));
    tk::PictureBox a(&view), b(&view);
    for (tk::PictureBox* box : {&a, &b}) {
      box->setAutoSize(true);
      box->setPicture(QPixmap::fromImage(img));
    }
    // The first box shows its far end, the second lies right after it.
    const float offset = -59850.0f;
    tall ? a.setTop(offset) : a.setLeft(offset);
    tall ? b.setTop(offset + 60000) : b.setLeft(offset + 60000);
    PaintArea painted;
    a.installEventFilter(&painted);
    const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(painted.largest, tall ? QRect(0, 59850, 40, 150) : QRect(59850, 0, 150, 40));
    for (int at = 0; at < 300; at += 7) {
      const int along = at < 150 ? 59850 + at : at - 150;
      const QPoint p = tall ? QPoint(10, at) : QPoint(at, 10);
      ASSERT_EQ(shot.pixel(p), qRgb(along % 256, (along / 256) % 256, 128)) << at;
    }
    EXPECT_EQ(tall ? a.geometry().top() : a.geometry().left(), -59850);
    EXPECT_EQ(tall ? a.height() : a.width(), 60000);
  }
}
