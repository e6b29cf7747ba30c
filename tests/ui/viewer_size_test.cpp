// The size scroll bar of the wide viewer (offscreen).
#include <QTest>

#include "ui_fixtures.h"

using uitest::image_bytes;
using uitest::Package;
using uitest::ViewerFixture;

namespace {

class ViewerSize : public ViewerFixture {
 protected:
  // 4000 x 1000 on a 1920 screen: size 48 .. 200 %, value 100, so start-up
  // changes nothing and the first change is still to come.
  void SetUp() override {
    ViewerFixture::SetUp();
    Package p;
    p.picture = image_bytes(4000, 1000);
    p.hotspots = uitest::ten_records(2);
    ASSERT_TRUE(load(p));
    f = form.get();
    ASSERT_TRUE(f->size_first);
  }
  viewer::frmViewer* f = nullptr;
};

}  // namespace

TEST_F(ViewerSize, FirstChangeOnlyShowsTheValueThenTheNextRescales) {
  f->Timer1.setEnabled(false);  // no tick may move the copies meanwhile
  f->pic1Links->Move(-300, 12);  // an offset from a drag
  ASSERT_TRUE(f->slider2->setValue(150));
  EXPECT_FALSE(f->size_first);
  EXPECT_EQ(f->Label3->Caption(), "Size: 150 %");
  EXPECT_FLOAT_EQ(f->pic1Links->Width(), 4000.0f);
  EXPECT_FLOAT_EQ(f->pic1Links->Left(), -300.0f);

  ASSERT_TRUE(f->slider2->setValue(150 - 1));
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
  EXPECT_EQ(f->Picture5->Picture().size(), QSize(4000, 1000));
  EXPECT_TRUE(f->Timer1.Enabled());
  EXPECT_TRUE(f->scroll_on);
  EXPECT_FLOAT_EQ(f->scroll_step, 1.0f);
  EXPECT_EQ(f->Command3->toolTip(), "Hotspots anzeigen");

  // Back to 100: the unscaled picture itself, not the 150 % copy scaled back.
  ASSERT_TRUE(f->slider2->setValue(100));
  EXPECT_EQ(f->pic1Links->Picture().size(), QSize(4000, 1000));
  EXPECT_EQ(f->pic1Links->Picture().cacheKey(), f->Picture5->Picture().cacheKey());
  EXPECT_EQ(f->pic2Rechts->Picture().cacheKey(), f->Picture5->Picture().cacheKey());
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

TEST_F(ViewerSize, HugePicturesKeepTheirSizeButAreReLaid) {
  f->slider2->setValue(120);
  f->pic_pixels = 30000001;
  f->pic1Links->Move(-50, 3);
  f->slider2->setValue(150);
  EXPECT_FLOAT_EQ(f->pic1Links->Width(), 4000.0f);
  EXPECT_FLOAT_EQ(f->pic1Links->Left(), 0.0f);
  EXPECT_EQ(f->Label3->Caption(), "Size: 150 %");
  EXPECT_TRUE(f->Timer1.Enabled());
}

TEST_F(ViewerSize, DraggingTheThumbOnlyMovesTheLabel) {
  f->slider2->setValue(120);  // the first change
  f->slider2->setSliderDown(true);
  f->slider2->setSliderPosition(170);
  EXPECT_EQ(f->Label3->Caption(), "Size: 170 %");
  EXPECT_FLOAT_EQ(f->pic1Links->Width(), 4000.0f);
  f->slider2->setSliderDown(false);  // released: one rescale
  EXPECT_EQ(f->slider2->Value(), 170);
  EXPECT_FLOAT_EQ(f->pic1Links->Width(), 6800.0f);
  EXPECT_EQ(f->Label3->Caption(), "Size: 170 %");
}

TEST(ShowScaled, OneSharedCopyOrTheUnscaledPicture) {
  tk::PictureBox unscaled(nullptr), a(nullptr), b(nullptr);
  unscaled.setAutoSize(true);
  a.setAutoSize(true);
  b.setAutoSize(true);
  QPixmap pm(400, 100);
  pm.fill(Qt::darkGreen);
  unscaled.setPicture(pm);
  form::show_scaled(&unscaled, 50, {&a, &b});
  EXPECT_EQ(a.Picture().size(), QSize(200, 50));
  EXPECT_EQ(a.Picture().cacheKey(), b.Picture().cacheKey());
  EXPECT_FLOAT_EQ(b.Width(), 200.0f);
  // A copy too large to make, and a copy at the picture's own size: the
  // boxes show the unscaled picture itself.
  for (int percent : {30000, 100}) {
    form::show_scaled(&unscaled, percent, {&a, &b});
    EXPECT_EQ(a.Picture().cacheKey(), unscaled.Picture().cacheKey()) << percent;
    EXPECT_EQ(b.Picture().cacheKey(), unscaled.Picture().cacheKey()) << percent;
    EXPECT_FLOAT_EQ(b.Width(), 400.0f) << percent;
  }
}
