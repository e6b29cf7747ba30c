#include "jpeg_decode.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <string>

using picture::decode_jpeg;
using picture::JpegResult;

namespace {

std::string jpeg_of(const QImage& img) {
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "JPEG", 90);
  return out.toStdString();
}

QImage gradient(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 128));
  return img;
}

JpegResult decode(const std::string& bytes, QImage& out, std::int64_t max = 1 << 30) {
  return decode_jpeg(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), max, out);
}

}  // namespace

TEST(DecodeJpeg, SamePixelsAsQt) {
  for (const QImage& src : {gradient(97, 61), gradient(64, 64).convertToFormat(QImage::Format_Grayscale8)}) {
    const std::string bytes = jpeg_of(src);
    QImage ours;
    ASSERT_EQ(decode(bytes, ours), JpegResult::Decoded);
    QImage qt = QImage::fromData(QByteArray::fromStdString(bytes)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(ours.size(), qt.size());
    EXPECT_EQ(ours.format(), QImage::Format_RGB32);
    int worst = 0;
    for (int y = 0; y < qt.height(); ++y)
      for (int x = 0; x < qt.width(); ++x) {
        const QRgb a = ours.pixel(x, y), b = qt.pixel(x, y);
        worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b))});
        ASSERT_EQ(qAlpha(a), 255);
      }
    EXPECT_LE(worst, 2);
  }
}

TEST(DecodeJpeg, BadAndHostileInput) {
  const std::string good = jpeg_of(gradient(200, 100));
  QImage out;
  EXPECT_EQ(decode("GIF89a....", out), JpegResult::NotHandled);
  EXPECT_EQ(decode("", out), JpegResult::NotHandled);
  EXPECT_EQ(decode(good.substr(0, 4) + std::string(500, '\x7f'), out), JpegResult::NotHandled);

  // Cut short: what is there decodes, the rest is grey.
  ASSERT_EQ(decode(good.substr(0, good.size() / 2), out), JpegResult::Decoded);
  EXPECT_EQ(out.size(), QSize(200, 100));

  // The header claims 60000 x 60000: refused before any pixel is allocated.
  std::string huge = good;
  const size_t sof = huge.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  huge[sof + 5] = '\xEA';  // height 0xEA60
  huge[sof + 6] = '\x60';
  huge[sof + 7] = '\xEA';  // width 0xEA60
  huge[sof + 8] = '\x60';
  EXPECT_EQ(decode(huge, out, 256 << 20), JpegResult::TooLarge);
  EXPECT_EQ(decode(good, out, 200 * 100 * 4 - 1), JpegResult::TooLarge);
  EXPECT_EQ(decode(good, out, 200 * 100 * 4), JpegResult::Decoded);
}

TEST(DecodeJpeg, StraightToAnotherSize) {
  const QImage src = gradient(640, 320);
  const std::string bytes = jpeg_of(src);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  // Exact eighths come from the decoder itself, other sizes through the
  // band scaler; enlargements too. Every size looks like the source scaled.
  for (const QSize size : {QSize(320, 160), QSize(80, 40), QSize(413, 207), QSize(1000, 500),
                           QSize(7, 3), QSize(640, 1)}) {
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
    const QImage out = picture::decode_jpeg_at(data, bytes.size(), size);
    ASSERT_EQ(out.size(), size);
    const QImage want = src.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int worst = 0;
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) {
        const QRgb a = out.pixel(x, y), b = want.pixel(x, y);
        worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b))});
      }
    EXPECT_LE(worst, 12);
  }
  EXPECT_TRUE(picture::decode_jpeg_at(data, bytes.size(), QSize(0, 10)).isNull());
  EXPECT_TRUE(picture::decode_jpeg_at(data, bytes.size() / 50, QSize(10, 10)).isNull());
  const std::string not_jpeg = "GIF89a and then some bytes";
  EXPECT_TRUE(picture::decode_jpeg_at(reinterpret_cast<const unsigned char*>(not_jpeg.data()),
                                      not_jpeg.size(), QSize(10, 10))
                  .isNull());
}
