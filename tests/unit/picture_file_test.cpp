// Picture files read as the viewers read them: sizes from the header and
// the picture, at its own size and straight at another.
#include "picture_file.h"

#include "picture_fixtures.h"

#include <QColorSpace>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

// Each test gets a fresh temporary folder; write() stores bytes there and returns the encoded path
// that the picture functions take.
class PictureFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  // The path is returned even when the open failed; the EXPECT records that failure, and the later
  // read then fails on the missing file.
  QByteArray write(const char* name, const std::string& bytes) {
    const QString path = dir_.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return QFile::encodeName(path);
  }

  QTemporaryDir dir_;
};

// Converts the loaded picture to a QImage so pixels can be compared.
QImage read_image(const QByteArray& path) { return picture::load_picture(path).toImage(); }

}  // namespace

TEST_F(PictureFile, TopDownBmpReadsUpright) {
  const QImage src = picturetest::blocks();
  const QByteArray path = write("top_down.bmp", picturetest::top_down_bmp(src));
  EXPECT_EQ(picture::picture_file_size(path), src.size());
  // A difference of 0 shows the negative-height rows were read first row on top, not flipped.
  EXPECT_EQ(picturetest::worst_difference(read_image(path), src), 0);
  // Straight at another size too.
  const picture::PictureRead r = picture::read_picture(path, 1 << 20, [](QSize own) { return own * 2; });
  EXPECT_EQ(r.unscaled.size(), src.size());
  ASSERT_EQ(r.picture.size(), src.size() * 2);
  EXPECT_EQ(r.picture.toImage().pixel(8, 8), src.pixel(4, 4));
}

TEST_F(PictureFile, OrientedJpegHasItsTurnedSizeEverywhere) {
  const QImage src = picturetest::blocks();  // 48 x 32, red block top left
  const std::string jpeg = picturetest::jpeg_of(src);
  struct Case {
    int orientation;
    QPoint red;  // the red block's centre as the picture is seen
  };
  // 6 turns clockwise (red goes top right), 8 counter-clockwise (bottom left).
  for (const Case c : {Case{6, {24, 8}}, Case{8, {8, 40}}}) {
    SCOPED_TRACE(c.orientation);
    const QByteArray path = write("turned.jpg", picturetest::with_exif(jpeg, c.orientation, c.orientation == 8));
    EXPECT_EQ(picture::picture_file_size(path), QSize(32, 48));
    const QImage own = read_image(path);
    ASSERT_EQ(own.size(), QSize(32, 48));
    // JPEG is lossy, so the red channel is checked against the source's 230 within a tolerance.
    EXPECT_NEAR(qRed(own.pixel(c.red)), 230, 8);
    EXPECT_LT(qGreen(own.pixel(c.red)), 40);
    // The viewers' start: the size callback gets the turned size, and
    // every other size is made turned.
    QSize seen;
    // The callback receives the already-turned 32x48 and asks for half of it, so the red point
    // halves too, with a wider tolerance for the extra scaling.
    const picture::PictureRead r = picture::read_picture(path, 1 << 20, [&](QSize s) {
      seen = s;
      return s / 2;
    });
    EXPECT_EQ(seen, QSize(32, 48));
    EXPECT_EQ(r.unscaled.size(), QSize(32, 48));
    ASSERT_EQ(r.picture.size(), QSize(16, 24));
    EXPECT_NEAR(qRed(r.picture.toImage().pixel(c.red / 2)), 230, 12);
    // Sizes asked of the unscaled picture afterwards come back turned as well.
    EXPECT_EQ(r.unscaled.at(QSize(32, 48)).size(), QSize(32, 48));
    EXPECT_EQ(r.unscaled.at(QSize(64, 96)).size(), QSize(64, 96));
  }
}

TEST_F(PictureFile, TransparentPixelsShowOverBlack) {
  QImage src(4, 1, QImage::Format_ARGB32);
  src.setPixel(0, 0, qRgba(255, 255, 255, 0));    // clear white
  src.setPixel(1, 0, qRgba(200, 100, 50, 128));   // half
  src.setPixel(2, 0, qRgba(10, 20, 30, 255));     // opaque
  src.setPixel(3, 0, qRgba(255, 255, 255, 255));
  // Expected results over black: each channel times alpha/255, so (200,100,50) at alpha 128 gives
  // about (100,50,25), and a fully clear white gives black.
  const QRgb want[] = {qRgb(0, 0, 0), qRgb(100, 50, 25), qRgb(10, 20, 30), qRgb(255, 255, 255)};
  QTemporaryDir tmp;
  const QString png = tmp.filePath(QStringLiteral("t.png"));
  ASSERT_TRUE(src.save(png));
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"PNG", picturetest::bytes_of(src, "PNG")},
      // GIF keeps one colour fully clear: the white one (stored as white).
      {"GIF", picturetest::convert({png, QStringLiteral("-alpha"), QStringLiteral("off"), QStringLiteral("-transparent"),
                                    QStringLiteral("white"), QStringLiteral("gif:-")})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty());
    const QImage out = read_image(write("t", c.bytes));
    ASSERT_EQ(out.size(), QSize(4, 1));
    // No alpha channel is left after compositing over black.
    EXPECT_EQ(out.format(), QImage::Format_RGB32);
    if (std::string(c.name) == "PNG") {
      for (int x = 0; x < 4; ++x) {
        EXPECT_NEAR(qRed(out.pixel(x, 0)), qRed(want[x]), 1) << x;
        EXPECT_NEAR(qGreen(out.pixel(x, 0)), qGreen(want[x]), 1) << x;
        EXPECT_NEAR(qBlue(out.pixel(x, 0)), qBlue(want[x]), 1) << x;
      }
    } else {
      EXPECT_EQ(out.pixel(0, 0), qRgb(0, 0, 0));
      EXPECT_EQ(out.pixel(3, 0), qRgb(0, 0, 0));
      EXPECT_EQ(out.pixel(2, 0), qRgb(10, 20, 30));
    }
  }
}

TEST_F(PictureFile, PngProfilesAreConvertedToSrgb) {
  QImage src(64, 8, QImage::Format_RGB32);
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < src.width(); ++x)
      src.setPixel(x, y, qRgb(x * 4, 255 - x * 4, 100 + y * 10));
  QImage adobe = src;
  adobe.setColorSpace(QColorSpace::AdobeRgb);
  QImage want = adobe;
  want.convertToColorSpace(QColorSpace::SRgb);
  const QImage got = read_image(write("adobe.png", picturetest::bytes_of(adobe, "PNG")));
  // Qt's own Adobe RGB to sRGB conversion is the reference. The second check, a difference of at
  // least 20 from the raw numbers, proves the conversion was not skipped.
  EXPECT_LE(picturetest::worst_difference(got, want.convertToFormat(QImage::Format_RGB32)), 2);
  EXPECT_GE(picturetest::worst_difference(got, src), 20);
  // Transparent and with a profile: converted, then over black.
  QImage clear = adobe.convertToFormat(QImage::Format_ARGB32);
  clear.setPixel(0, 0, qRgba(255, 255, 255, 0));
  // Pixel 0 is clear and must be black; the rest are compared from x = 1 against the converted
  // colours.
  const QImage got_clear = read_image(write("clear.png", picturetest::bytes_of(clear, "PNG")));
  EXPECT_EQ(got_clear.pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_LE(picturetest::worst_difference(got_clear.copy(1, 0, 63, 8),
                                          want.convertToFormat(QImage::Format_RGB32).copy(1, 0, 63, 8)),
            2);
  // Tagged sRGB, or with no profile: the numbers as they are.
  QImage srgb = src;
  srgb.setColorSpace(QColorSpace::SRgb);
  // Tagged sRGB and untagged PNGs must come back with exactly the stored numbers.
  EXPECT_EQ(picturetest::worst_difference(read_image(write("srgb.png", picturetest::bytes_of(srgb, "PNG"))), src), 0);
  EXPECT_EQ(picturetest::worst_difference(read_image(write("plain.png", picturetest::bytes_of(src, "PNG"))), src), 0);
}
