/*
 * Tests copy_size and copy_picture, which make a new pixmap from a source at a percent or at given
 * sizes, using one of several mode numbers, and the band scaler behind smooth copies. Per these
 * tests, mode 4 keeps the layout, 1 flips vertically, 2 horizontally, 3 both, and 0 returns the
 * source object itself; the last argument 4 gives smooth scaling and 3 keeps pure pixels. The band
 * tests check make_taps weights, compare scaled_copy with Qt's smooth scaling, and require
 * scaled_part to equal the same region of a whole copy.
 */
#include "picture.h"

#include "band_scale.h"

#include <QImage>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using picture::copy_picture;

namespace {

// 3 x 2, every pixel different: rows "a b c" over "d e f".
QPixmap asymmetric() {
  QImage img(3, 2, QImage::Format_RGB32);
  // v runs 10, 40, ..., 160, so with 255 - v and v / 2 all six pixels differ, and any misplaced
  // pixel is detected.
  int v = 10;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x, v += 30)
      img.setPixel(x, y, qRgb(v, 255 - v, v / 2));
  return QPixmap::fromImage(img);
}

QRgb at(const QPixmap& pm, int x, int y) { return pm.toImage().pixel(x, y); }

}  // namespace

TEST(CopyPicture, TargetSizes) {
  struct Case {
    const char* name;
    QSize source;
    int width, height;
    float percent;
    QSize expect;
  };
  // A percent above 0 wins over any sizes: 200 % of 5x3 is 10x6 even when 10x10 is asked. 50 % of
  // 5x3 is 2.5x1.5, and halves round to even, giving 2x2. With percent 0, a size of 0 or less
  // takes the source's.
  const std::vector<Case> cases = {
      {"50 % of 5x3 rounds halves to even", {5, 3}, 0, 0, 50, {2, 2}},
      {"100 %", {5, 3}, 0, 0, 100, {5, 3}},
      {"150 % of 4000x1000", {4000, 1000}, 0, 0, 150, {6000, 1500}},
      {"percent 0, no sizes: the source's", {5, 3}, 0, 0, 0, {5, 3}},
      {"percent 0, width 10", {5, 3}, 10, 0, 0, {10, 3}},
      {"percent wins over sizes", {5, 3}, 10, 10, 200, {10, 6}},
      {"negative sizes mean the source's", {5, 3}, -1, -7, 0, {5, 3}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(picture::copy_size(c.source, c.width, c.height, c.percent), c.expect) << c.name;

  QImage img(5, 3, QImage::Format_RGB32);
  img.fill(Qt::red);
  const QPixmap src = QPixmap::fromImage(img);
  EXPECT_EQ(copy_picture(src, 4, 0, 0, 50, 4).size(), QSize(2, 2));
  EXPECT_EQ(copy_picture(src, 4, 10, 0, 0, 4).size(), QSize(10, 3));
}

TEST(CopyPicture, ModesPixelByPixel) {
  const QPixmap src = asymmetric();
  const QImage before = src.toImage();
  struct Case {
    int mode;
    // where source pixel (x, y) lands
    int (*x)(int);
    int (*y)(int);
  };
  // Where source pixel (x, y) must land in a 3x2 copy: 1 - y flips the rows, 2 - x flips the
  // columns.
  const Case cases[] = {
      {4, [](int x) { return x; }, [](int y) { return y; }},
      {1, [](int x) { return x; }, [](int y) { return 1 - y; }},
      {2, [](int x) { return 2 - x; }, [](int y) { return y; }},
      {3, [](int x) { return 2 - x; }, [](int y) { return 1 - y; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const QPixmap out = copy_picture(src, c.mode, 0, 0, 100, 4);
    ASSERT_EQ(out.size(), src.size());
    // Even mode 4 at 100 %, an identical copy, must be a new pixmap and not the source.
    EXPECT_NE(out.cacheKey(), src.cacheKey());
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        EXPECT_EQ(at(out, c.x(x), c.y(y)), before.pixel(x, y)) << x << "," << y;
    EXPECT_EQ(src.toImage(), before);  // the source is never changed
  }
}

TEST(CopyPicture, SameObjectRepeatedCallsAndFailures) {
  const QPixmap src = asymmetric();
  // Mode 0 hands back the source object itself, even when 50 % is asked.
  EXPECT_EQ(copy_picture(src, 0, 0, 0, 50, 4).cacheKey(), src.cacheKey());
  const QPixmap a = copy_picture(src, 4, 0, 0, 200, 4);
  const QPixmap b = copy_picture(src, 4, 0, 0, 200, 4);
  EXPECT_EQ(a.size(), QSize(6, 4));
  EXPECT_EQ(b.size(), QSize(6, 4));
  // Two equal calls still give two separate pixmaps.
  EXPECT_NE(a.cacheKey(), b.cacheKey());

  // Copies that cannot be made come back empty.
  EXPECT_TRUE(copy_picture(src, 4, 0, 0, 1e7f, 4).isNull());   // far too large
  EXPECT_TRUE(copy_picture(src, 4, 0, 0, 1, 4).isNull());      // nothing left
  EXPECT_TRUE(copy_picture(src, 5, 0, 0, 100, 4).isNull());    // unknown mode
  EXPECT_TRUE(copy_picture(QPixmap(), 4, 0, 0, 100, 4).isNull());
  EXPECT_EQ(src.toImage(), asymmetric().toImage());
}

TEST(CopyPicture, HalftoneIsSmooth) {
  // A hard black/white edge: smooth scaling makes grey in between, the
  // other stretch modes keep pure pixels.
  QImage img(4, 1, QImage::Format_RGB32);
  img.setPixel(0, 0, qRgb(0, 0, 0));
  img.setPixel(1, 0, qRgb(0, 0, 0));
  img.setPixel(2, 0, qRgb(255, 255, 255));
  img.setPixel(3, 0, qRgb(255, 255, 255));
  const QPixmap src = QPixmap::fromImage(img);
  auto greys = [](const QPixmap& pm) {
    const QImage i = pm.toImage();
    int n = 0;
    for (int x = 0; x < i.width(); ++x)
      n += qRed(i.pixel(x, 0)) > 10 && qRed(i.pixel(x, 0)) < 245;
    return n;
  };
  // 250 % of 4 pixels is 10. With 4 as the last argument the edge gets grey pixels; with 3 every
  // pixel stays pure black or white.
  EXPECT_GT(greys(copy_picture(src, 4, 0, 0, 250, 4)), 0);
  EXPECT_EQ(greys(copy_picture(src, 4, 0, 0, 250, 3)), 0);
}

// For every target pixel the weights must sum to 1, the window [first, first + count) must lie
// inside the source, and count may not exceed most; the pairs cover shrinking, growing, equal
// sizes and one pixel widened to nine.
TEST(BandScale, WeightsCoverEachTargetPixelOnce) {
  for (const auto& [from, to] : std::vector<std::pair<int, int>>{{100, 33}, {7, 3}, {3, 7}, {5, 5}, {60000, 1800}, {1, 9}}) {
    const picture::Taps t = picture::make_taps(from, to);
    for (int i = 0; i < to; ++i) {
      const size_t k = static_cast<size_t>(i);
      float sum = 0;
      for (int j = 0; j < t.count[k]; ++j)
        sum += t.weight[static_cast<size_t>(t.offset[k] + j)];
      EXPECT_NEAR(sum, 1.0f, 1e-4f) << from << "->" << to << " at " << i;
      EXPECT_GE(t.first[k], 0);
      EXPECT_LE(t.first[k] + t.count[k], from);
      EXPECT_LE(t.count[k], t.most);
    }
  }
}

TEST(BandScale, CopiesLookLikeQtsSmoothScaling) {
  QImage src(301, 97, QImage::Format_RGB32);
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < src.width(); ++x)
      src.setPixel(x, y, qRgb((x * 5) % 256, (y * 9) % 256, ((x + y) / 3) % 256));
  for (const QSize size : {QSize(150, 48), QSize(97, 31), QSize(602, 194), QSize(301, 97),
                           QSize(3, 1)}) {
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
    const QImage ours = picture::scaled_copy(src, size);
    ASSERT_EQ(ours.size(), size);
    const QImage qt = src.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double diff = 0;
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) {
        const QRgb a = ours.pixel(x, y), b = qt.pixel(x, y);
        diff += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                std::abs(qBlue(a) - qBlue(b));
      }
    // The summed difference is divided by width x height x 3 channels; a mean under 6 per channel
    // counts as looking like Qt's result.
    EXPECT_LT(diff / (3.0 * size.width() * size.height()), 6.0);  // mean per channel
  }
  // One colour stays that colour at any size.
  QImage flat(50, 20, QImage::Format_RGB32);
  flat.fill(qRgb(12, 200, 77));
  const QImage small = picture::scaled_copy(flat, QSize(17, 6));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 17; ++x)
      ASSERT_EQ(small.pixel(x, y), qRgb(12, 200, 77));
  // A zero-sized target or a null source gives a null image.
  EXPECT_TRUE(picture::scaled_copy(flat, QSize(0, 5)).isNull());
  EXPECT_TRUE(picture::scaled_copy(QImage(), QSize(5, 5)).isNull());
}

// A part made alone is the whole scaled copy's pixels there, growing and
// shrinking, at the edges too; a copy asked to stop gives nothing.
TEST(BandScale, APartIsPixelForPixelTheWholeCopyThere) {
  QImage src(301, 97, QImage::Format_RGB32);
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < src.width(); ++x)
      src.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (y * 29) % 256, ((x ^ y) * 7) % 256));
  for (const QSize size : {QSize(298, 96), QSize(90, 29), QSize(602, 194), QSize(451, 145)}) {
    const QImage whole = picture::scaled_copy(src, size);
    const int w = size.width(), h = size.height();
    for (const QRect part : {QRect(0, 0, w / 3, h), QRect(w / 4, h / 3, w / 2, h / 3),
                             QRect(w - 7, h - 5, 7, 5), QRect(0, 0, w, h)}) {
      SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " part at "
                                      << part.x() << "," << part.y());
      // Only the part is computed, yet it must equal the whole copy's pixels there exactly, edges
      // included; the format is converted because the two calls may return different formats.
      const QImage got = picture::scaled_part(src, size, part);
      ASSERT_EQ(got.size(), part.size());
      EXPECT_EQ(got, whole.copy(part).convertToFormat(got.format()));
    }
  }
  // A part that starts at x = 100 lies outside a 100-wide target, so nothing is made.
  EXPECT_TRUE(picture::scaled_part(src, QSize(100, 30), QRect(100, 0, 5, 5)).isNull());
  EXPECT_TRUE(picture::scaled_copy(src, QSize(100, 30), [] { return false; }).isNull());
}
