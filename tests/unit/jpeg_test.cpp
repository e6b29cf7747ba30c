/*
 * Tests the picture decoding functions against Qt's own reader and scaler. Whole decodes go
 * through decode_jpeg, which has a byte budget, a cut-short flag and row callbacks. Other sizes go
 * through decode_jpeg_at, and parts through decode_jpeg_part and first_look. Size and EXIF
 * orientation come from read_jpeg_header, profile conversion from SrgbConverter, and small
 * previews from jpeg_preview. Test pictures come from Qt's writer, the picturetest helpers and
 * ImageMagick's convert; colours are compared per channel within a tolerance, and parts and
 * orientations exactly.
 */
#include "jpeg_decode.h"
#include "preview.h"

#include "colour.h"
#include "picture_fixtures.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <vector>
#include <QTransform>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

using picture::decode_jpeg;
using picture::JpegResult;

namespace {

// Encodes with Qt's writer at quality 90, baseline or progressive, and returns the bytes as a
// string; picturetest::jpeg_of is a separate helper used further down.
std::string jpeg_of(const QImage& img, bool progressive = false) {
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  QImageWriter writer(&buf, "jpeg");
  writer.setQuality(90);
  writer.setProgressiveScanWrite(progressive);
  writer.write(img);
  return out.toStdString();
}

// Red rises with x and green with y while blue stays at 128, so any shift, flip or scaling error
// changes pixels.
QImage gradient(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 128));
  return img;
}

// The budget is in bytes of decoded RGB32 output: a 200 x 100 picture needs 200 * 100 * 4 = 80000,
// and the default of 1 << 30 is far above any picture here.
JpegResult decode(const std::string& bytes, QImage& out, std::int64_t max = 1 << 30) {
  return decode_jpeg(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), max, out);
}

}  // namespace

TEST(DecodeJpeg, SamePixelsAsQt) {
  // One colour and one Grayscale8 source; both must come out as opaque RGB32 within 2 per channel
  // of Qt's decode.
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
  // A correct start followed by filler instead of segments is refused as NotHandled rather than
  // decoded.
  EXPECT_EQ(decode(good.substr(0, 4) + std::string(500, '\x7f'), out), JpegResult::NotHandled);

  // Cut short: what is there decodes, the rest is grey, and the caller
  // is told. Without only the end marker nothing is missing.
  const std::string progressive = jpeg_of(gradient(200, 100), true);
  // The progressive encoding must really differ from the baseline one, so that its cases take
  // another decoding path.
  ASSERT_NE(progressive, good);
  // Half the file still decodes at the header's full size.
  ASSERT_EQ(decode(good.substr(0, good.size() / 2), out), JpegResult::Decoded);
  EXPECT_EQ(out.size(), QSize(200, 100));
  const struct {
    const char* what;
    std::string bytes;
    bool cut_short;
  } ends[] = {
      {"whole", good, false},
      {"without its end marker", good.substr(0, good.size() - 2), false},
      {"cut in half", good.substr(0, good.size() / 2), true},
      {"cut near the end", good.substr(0, good.size() - 40), true},
      {"progressive, whole", progressive, false},
      {"progressive, cut in half", progressive.substr(0, progressive.size() / 2), true},
  };
  for (const auto& e : ends) {
    SCOPED_TRACE(e.what);
    // The flag starts as the opposite of the expected answer, so the check below passes only if
    // decode_jpeg writes it.
    bool cut = !e.cut_short;
    ASSERT_EQ(picture::decode_jpeg(reinterpret_cast<const unsigned char*>(e.bytes.data()),
                                   e.bytes.size(), 64 << 20, out, &cut),
              JpegResult::Decoded);
    EXPECT_EQ(cut, e.cut_short);
  }

  // The header claims 60000 x 60000: refused before any pixel is allocated.
  std::string huge = good;
  // After the FF C0 start-of-frame marker come two length bytes and one precision byte, then
  // height and width as two big-endian bytes each; the offsets below follow that layout.
  const size_t sof = huge.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  huge[sof + 5] = '\xEA';  // height 0xEA60
  huge[sof + 6] = '\x60';
  huge[sof + 7] = '\xEA';  // width 0xEA60
  huge[sof + 8] = '\x60';
  // 0xEA60 is 60000, and 60000 * 60000 * 4 bytes is about 14.4 GB, far over the 256 MiB budget, so
  // the header alone decides.
  EXPECT_EQ(decode(huge, out, 256 << 20), JpegResult::TooLarge);
  // The same 80000-byte picture is refused at one byte under its size and decoded at exactly its
  // size.
  EXPECT_EQ(decode(good, out, 200 * 100 * 4 - 1), JpegResult::TooLarge);
  EXPECT_EQ(decode(good, out, 200 * 100 * 4), JpegResult::Decoded);

  // 12 bits a sample: a JPEG the decoder cannot decode, told from its header.
  std::string twelve = good;
  // With the precision byte set to 12, the header reader, the whole decoder and the sized decoder
  // all refuse the picture.
  twelve[sof + 4] = 12;
  picture::JpegHeader header;
  EXPECT_EQ(decode(twelve, out), JpegResult::NotHandled);
  EXPECT_FALSE(picture::read_jpeg_header(reinterpret_cast<const unsigned char*>(twelve.data()),
                                         twelve.size(), header));
  EXPECT_TRUE(picture::decode_jpeg_at(reinterpret_cast<const unsigned char*>(twelve.data()),
                                      twelve.size(), QSize(20, 10))
                  .isNull());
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
    // Of these, 320 x 160 and 80 x 40 are a half and an eighth of the 640 x 320 source; the rest,
    // including one row and an enlargement, must still be within 12 per channel of Qt's smooth
    // scaling.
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
  // A zero width, a fiftieth of the file and a non-JPEG all give a null image.
  EXPECT_TRUE(picture::decode_jpeg_at(data, bytes.size(), QSize(0, 10)).isNull());
  EXPECT_TRUE(picture::decode_jpeg_at(data, bytes.size() / 50, QSize(10, 10)).isNull());
  const std::string not_jpeg = "GIF89a and then some bytes";
  EXPECT_TRUE(picture::decode_jpeg_at(reinterpret_cast<const unsigned char*>(not_jpeg.data()),
                                      not_jpeg.size(), QSize(10, 10))
                  .isNull());
}

namespace {

const unsigned char* data_of(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// The six colour blocks found in `img` at the positions of picturetest::blocks().
void expect_blocks(const QImage& img, int tolerance) {
  // The decoded picture must keep blocks()'s size, so that the block centres fall where
  // block_centre looks; two rows of three blocks are checked.
  ASSERT_EQ(img.size(), picturetest::blocks().size());
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 3; ++col) {
      const QRgb want = picturetest::kBlockColours[row][col];
      const QRgb got = picturetest::block_centre(img, col, row);
      EXPECT_NEAR(qRed(got), qRed(want), tolerance) << col << "," << row;
      EXPECT_NEAR(qGreen(got), qGreen(want), tolerance) << col << "," << row;
      EXPECT_NEAR(qBlue(got), qBlue(want), tolerance) << col << "," << row;
    }
}

}  // namespace

TEST(DecodeJpeg, PrintColoursComeOutAsRgb) {
  using picturetest::Print;
  const QImage src = picturetest::blocks();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString png = dir.filePath(QStringLiteral("blocks.png"));
  ASSERT_TRUE(src.save(png));
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"CMYK, inverted, Adobe marker", picturetest::print_jpeg(src, Print::AdobeCmyk)},
      {"CMYK, plain", picturetest::print_jpeg(src, Print::PlainCmyk)},
      {"YCCK", picturetest::print_jpeg(src, Print::Ycck)},
      {"ImageMagick's CMYK", picturetest::convert({png, QStringLiteral("-colorspace"), QStringLiteral("CMYK"),
                                                   QStringLiteral("jpg:-")})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // If convert made nothing, the test fails here rather than skipping the case.
    ASSERT_FALSE(c.bytes.empty());
    QImage out;
    ASSERT_EQ(decode(c.bytes, out), JpegResult::Decoded);
    // Every CMYK and YCCK variant must come out as RGB within 8 per channel of the blocks'
    // colours.
    expect_blocks(out, 8);
    const QImage half = picture::decode_jpeg_at(data_of(c.bytes), c.bytes.size(), src.size() / 2);
    ASSERT_EQ(half.size(), src.size() / 2);
    // At half size, pixel (4, 4) is still inside the top-left block, so the sized path is checked
    // to convert print colours too.
    EXPECT_NEAR(qRed(half.pixel(4, 4)), 230, 12);
    EXPECT_NEAR(qGreen(half.pixel(4, 4)), 20, 12);
  }
}

TEST(DecodeJpeg, EveryExifOrientationIsApplied) {
  const QImage src = picturetest::blocks();  // no two blocks alike: every turn shows
  const std::string plain = picturetest::jpeg_of(src);
  QImage stored;
  ASSERT_EQ(decode(plain, stored), JpegResult::Decoded);
  // What each orientation means, as turns and mirrors of the stored picture.
  const auto turned = [&](int degrees) { return stored.transformed(QTransform().rotate(degrees)); };
  // The table is indexed by the EXIF orientation value 1 to 8, and slot 0 is never read: 2 and 4
  // are mirrors, 3 a half turn, 6 and 8 quarter turns, and 5 and 7 a quarter turn with a mirror.
  const QImage want[9] = {
      {},
      stored,
      stored.mirrored(true, false),
      turned(180),
      stored.mirrored(false, true),
      turned(90).mirrored(true, false),
      turned(90),
      turned(90).mirrored(false, true),
      turned(270),
  };
  for (int o = 1; o <= 8; ++o)
    for (const bool big_endian : {false, true}) {
      SCOPED_TRACE(testing::Message() << "orientation " << o << (big_endian ? " MM" : " II"));
      const std::string bytes = picturetest::with_exif(plain, o, big_endian);
      picture::JpegHeader header;
      ASSERT_TRUE(picture::read_jpeg_header(data_of(bytes), bytes.size(), header));
      EXPECT_EQ(header.orientation, o);
      // The header reports the size after turning, so orientations 5 to 8 swap width and height.
      EXPECT_EQ(header.size, want[o].size());
      QImage out;
      ASSERT_EQ(decode(bytes, out), JpegResult::Decoded);
      // Turning and mirroring move pixels without resampling, so the whole decode must match
      // exactly.
      EXPECT_EQ(picturetest::worst_difference(out, want[o].convertToFormat(QImage::Format_RGB32)), 0);
      // Straight to another size: the size asked for is the turned one.
      for (const QSize size : {want[o].size() / 2, want[o].size() * 3 / 4}) {
        const QImage small = picture::decode_jpeg_at(data_of(bytes), bytes.size(), size);
        ASSERT_EQ(small.size(), size);
        // Each block's middle, where the scaled picture shows the block's colour.
        for (int y = picturetest::kBlock / 2; y < want[o].height(); y += picturetest::kBlock)
          for (int x = picturetest::kBlock / 2; x < want[o].width(); x += picturetest::kBlock) {
            const QRgb a = want[o].pixel(x, y);
            // Only block centres are compared, away from the edges where scaling blends
            // neighbouring blocks.
            const QRgb b = small.pixel(x * size.width() / want[o].width(), y * size.height() / want[o].height());
            EXPECT_NEAR(qRed(a), qRed(b), 12) << x << "," << y;
            EXPECT_NEAR(qGreen(a), qGreen(b), 12) << x << "," << y;
            EXPECT_NEAR(qBlue(a), qBlue(b), 12) << x << "," << y;
          }
      }
    }
  // A broken EXIF segment (offsets past its end) leaves the picture upright.
  std::string broken = picturetest::with_exif(plain, 6, false);
  // The offset 4 + 2 + 6 + 4 lands on the IFD offset written by with_exif; the reader must then
  // keep orientation 1 and the stored size instead of failing.
  broken[4 + 2 + 6 + 4] = '\x7f';  // IFD offset far outside
  picture::JpegHeader header;
  ASSERT_TRUE(picture::read_jpeg_header(data_of(broken), broken.size(), header));
  EXPECT_EQ(header.orientation, 1);
  EXPECT_EQ(header.size, src.size());
}

TEST(DecodeJpeg, ColourProfilesAreConvertedToSrgb) {
  // Blue rises with x + y, whose largest value is 95 + 63 = 158, so all three channels span 0 to
  // 255.
  QImage src(96, 64, QImage::Format_RGB32);
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < src.width(); ++x)
      src.setPixel(x, y, qRgb(x * 255 / 95, y * 255 / 63, (x + y) * 255 / 158));
  // The untagged decode is the baseline that the profiled ones must differ from.
  QImage raw;
  ASSERT_EQ(decode(picturetest::jpeg_of(src), raw), JpegResult::Decoded);
  for (const auto space : {QColorSpace::AdobeRgb, QColorSpace::ProPhotoRgb}) {
    SCOPED_TRACE(static_cast<int>(space));
    QImage tagged = src;
    tagged.setColorSpace(space);
    const std::string bytes = picturetest::jpeg_of(tagged);  // Qt writes the profile
    // Qt must really have written the profile, or the test would compare unconverted pixels.
    ASSERT_NE(bytes.find("ICC_PROFILE"), std::string::npos);
    QImage ours;
    ASSERT_EQ(decode(bytes, ours), JpegResult::Decoded);
    // What Qt's own conversion makes of the same pixels.
    QImage want = QImage::fromData(QByteArray::fromStdString(bytes));
    ASSERT_TRUE(want.colorSpace().isValid());
    want.convertToColorSpace(QColorSpace::SRgb);
    want.convertTo(QImage::Format_RGB32);
    // The result must be within 2 per channel of Qt's conversion to sRGB and at least 20 away from
    // the untagged decode, so the conversion is neither skipped nor off.
    EXPECT_LE(picturetest::worst_difference(ours, want), 2);
    EXPECT_GE(picturetest::worst_difference(ours, raw), 20);  // it did change
    // The half-size decode is compared with Qt's converted picture scaled down, with 16 allowed.
    const QImage half = picture::decode_jpeg_at(data_of(bytes), bytes.size(), src.size() / 2);
    EXPECT_LE(picturetest::worst_difference(
                  half, want.scaled(src.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)),
              16);  // converted after scaling, not before
  }
  // Turned and converted: the conversion runs beside the decoding there.
  QImage adobe = src;
  adobe.setColorSpace(QColorSpace::AdobeRgb);
  const std::string plain_adobe = picturetest::jpeg_of(adobe);
  QImage upright, turned;
  ASSERT_EQ(decode(plain_adobe, upright), JpegResult::Decoded);
  // The orientations are a half turn, a quarter turn, and a turn with a mirror; each must equal
  // the upright converted picture moved exactly. For 3, mirroring both ways equals the half turn.
  for (const int o : {3, 6, 7}) {
    ASSERT_EQ(decode(picturetest::with_exif(plain_adobe, o, false), turned), JpegResult::Decoded);
    const QImage want = o == 3 ? upright.mirrored(true, true)
                        : o == 6 ? upright.transformed(QTransform().rotate(90))
                                 : upright.transformed(QTransform().rotate(90)).mirrored(false, true);
    EXPECT_EQ(picturetest::worst_difference(turned, want), 0) << o;
  }
  // An sRGB profile changes nothing.
  QImage srgb = src;
  srgb.setColorSpace(QColorSpace::SRgb);
  QImage out;
  ASSERT_EQ(decode(picturetest::jpeg_of(srgb), out), JpegResult::Decoded);
  // The result must be exactly the untagged baseline.
  EXPECT_EQ(picturetest::worst_difference(out, raw), 0);
  // from returns null for sRGB itself, and from_icc returns null for an sRGB profile and for bytes
  // that are no profile; linear sRGB gets a converter.
  EXPECT_EQ(picture::SrgbConverter::from(QColorSpace::SRgb), nullptr);
  EXPECT_EQ(picture::SrgbConverter::from_icc(QColorSpace(QColorSpace::SRgb).iccProfile()), nullptr);
  EXPECT_EQ(picture::SrgbConverter::from_icc("not a profile"), nullptr);
  EXPECT_NE(picture::SrgbConverter::from(QColorSpace::SRgbLinear), nullptr);
}

// A part decoded alone is the whole picture's pixels there, at the edges too:
// on every kind of JPEG the viewers show first by parts.
// Noise over a gradient: any other neighbour in the decoder's smoothing at a
// part's edge, or any row out of its place, changes pixels.
QImage noise_over_gradient() {
  // The size is 517 x 301, and neither side is a multiple of 8 or 16, so the right and bottom
  // edges end inside partial blocks.
  QImage src(517, 301, QImage::Format_RGB32);
  unsigned seed = 7;
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < src.width(); ++x) {
      // A linear congruential step from a fixed seed gives the same noise on every run; seed >> 27
      // keeps the top five bits, 0 to 31, and each channel wraps with & 255.
      seed = seed * 1103515245u + 12345u;
      const int n = static_cast<int>(seed >> 27);
      src.setPixel(x, y, qRgb((x * 255 / 516 + n) & 255, (y * 255 / 300 + 3 * n) & 255, (x + y + 5 * n) & 255));
    }
  return src;
}

// The kinds of JPEG the decoder takes, all made from `src`: whether each
// one's rows are decoded straight into their place from the top.
struct JpegKind {
  const char* name;
  std::string bytes;
  // This is false where the picture carries a colour profile or is turned; a left-right mirror
  // alone still keeps rows in place.
  bool rows_in_place;
};

// Those made by convert start from `src` saved as a PNG; an empty list where
// it cannot be saved.
std::vector<JpegKind> jpeg_kinds(const QImage& src) {
  QTemporaryDir tmp;
  const QString png = tmp.filePath(QStringLiteral("src.png"));
  // Either failure returns no kinds at all, which the callers assert against; a failed convert
  // call instead leaves only its own entry's bytes empty.
  if (!tmp.isValid() || !src.save(png))
    return {};
  const auto magick = [&](const QStringList& options) {
    return picturetest::convert(QStringList{png} + options + QStringList{QStringLiteral("jpeg:-")});
  };
  QImage adobe = src;
  adobe.setColorSpace(QColorSpace::AdobeRgb);
  const std::string plain = picturetest::jpeg_of(src);
  // The EXIF variants reuse the plain 4:2:0 bytes; orientation 7 gets big-endian EXIF and the
  // others little-endian.
  return {
      {"4:2:0", plain, true},
      {"4:2:2", magick({QStringLiteral("-sampling-factor"), QStringLiteral("2x1")}), true},
      {"4:4:4", magick({QStringLiteral("-sampling-factor"), QStringLiteral("1x1")}), true},
      {"progressive", jpeg_of(src, true), true},
      {"grey", magick({QStringLiteral("-colorspace"), QStringLiteral("Gray")}), true},
      {"CMYK", picturetest::print_jpeg(src, picturetest::Print::AdobeCmyk), true},
      {"mirrored", picturetest::with_exif(plain, 2, false), true},
      {"Adobe RGB profile", picturetest::jpeg_of(adobe), false},
      {"turned 90", picturetest::with_exif(plain, 6, false), false},
      {"turned 180", picturetest::with_exif(plain, 3, false), false},
      {"transversed", picturetest::with_exif(plain, 7, true), false},
      {"turned 270", picturetest::with_exif(plain, 8, false), false},
  };
}

TEST(DecodeJpeg, APartIsPixelForPixelTheWholePictureThere) {
  const QImage src = noise_over_gradient();
  const std::string plain = picturetest::jpeg_of(src);
  const std::vector<JpegKind> kinds = jpeg_kinds(src);
  ASSERT_FALSE(kinds.empty());
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    ASSERT_FALSE(kind.bytes.empty());
    QImage whole;
    ASSERT_EQ(decode(kind.bytes, whole), JpegResult::Decoded);
    const int w = whole.width(), h = whole.height();
    // The parts are an inner region, a full-height left strip, a strip at the right edge, a bottom
    // strip, the whole picture and one pixel.
    for (const QRect part : {QRect(100, 37, 200, 150), QRect(0, 0, 77, h), QRect(w - 61, 13, 61, 40),
                             QRect(5, h - 9, w - 5, 9), QRect(0, 0, w, h), QRect(w / 2, h / 2, 1, 1)}) {
      const QImage got = picture::decode_jpeg_part(data_of(kind.bytes), kind.bytes.size(), part);
      ASSERT_EQ(got.size(), part.size()) << part.x() << "," << part.y();
      EXPECT_EQ(picturetest::worst_difference(got, whole.copy(part)), 0) << part.x() << "," << part.y();
    }
    // A part that reaches out of the picture is cut to it; one outside it is none.
    EXPECT_EQ(picture::decode_jpeg_part(data_of(kind.bytes), kind.bytes.size(), QRect(w - 10, h - 10, 50, 50)).size(),
              QSize(10, 10));
    // A rectangle starting at x = w lies wholly outside the picture.
    EXPECT_TRUE(picture::decode_jpeg_part(data_of(kind.bytes), kind.bytes.size(), QRect(w, 0, 5, 5)).isNull());
  }
  // The first look: at the own size the part, at another size the part of the picture made at that size.
  const QImage half = picture::decode_jpeg_at(data_of(plain), plain.size(), src.size() / 2);
  const QImage look = picture::first_look(data_of(plain), plain.size(), src.size() / 2, QRect(10, 20, 30, 40));
  // first_look at half size must equal the region at 10, 20 of size 30 x 40 in the half-size
  // decode.
  EXPECT_EQ(picturetest::worst_difference(look, half.copy(10, 20, 30, 40)), 0);
  EXPECT_TRUE(picture::first_look(data_of(plain), 100, src.size(), QRect(0, 0, 5, 5)).isNull());  // cut short header
}

TEST(DecodeJpeg, RowsInPlaceAreTheFinishedPicturesRowsAsTheyCome) {
  const std::vector<JpegKind> kinds = jpeg_kinds(noise_over_gradient());
  ASSERT_FALSE(kinds.empty());
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    picture::RowsInPlace where;
    // told counts rows-in-place reports, and asked counts go_on calls.
    int told = 0, asked = 0;
    QImage early_rows, early_copy;
    QImage whole;
    const auto go_on = [&] {
      // Before row 150 is decoded, rows 0 to 149 are final.
      if (++asked == 151 && told == 1) {
        early_rows = picture::rows_of(where, 150);
        early_copy = early_rows.copy();
      }
      return true;
    };
    ASSERT_EQ(picture::decode_jpeg(data_of(kind.bytes), kind.bytes.size(), 1 << 30, whole, nullptr, go_on,
                                   [&](const picture::RowsInPlace& r) { where = r, ++told; }),
              JpegResult::Decoded);
    // Profiled and turned kinds never report rows in place.
    if (!kind.rows_in_place) {
      EXPECT_EQ(told, 0);
      continue;
    }
    ASSERT_EQ(told, 1);
    EXPECT_EQ(where.size, whole.size());
    // The reported rows point into the returned image's own buffer.
    EXPECT_EQ(where.bits, whole.constBits());  // the result's own pixels
    ASSERT_EQ(early_rows.size(), QSize(whole.width(), 150));
    EXPECT_EQ(picturetest::worst_difference(early_copy, whole.copy(0, 0, whole.width(), 150)), 0);
    // The rows keep the pixels after the result and the decoder's hold are gone.
    const QImage want = whole.copy(0, 0, whole.width(), 150);
    // With the result and the report dropped, early_rows must still hold its pixels, so rows_of
    // keeps its own hold on the buffer.
    whole = QImage();
    where = {};
    EXPECT_EQ(picturetest::worst_difference(early_rows, want), 0);
  }
}

namespace {

// Six coloured blocks under fine noise: detail that costs a JPEG many bytes
// and leaves an eighth of it, the blocks' means, cheap.
QImage noisy_blocks(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  std::uint32_t seed = 7;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      // The top byte modulo 41, less 20, gives noise from -20 to 20, clamped per channel below.
      const int n = static_cast<int>((seed >> 24) % 41) - 20;
      // The block comes from y * 2 / h and x * 3 / w: two rows of three, as in kBlockColours.
      const QRgb c = picturetest::kBlockColours[y * 2 / h][x * 3 / w];
      const auto at = [n](int v) { return std::clamp(v + n, 0, 255); };
      img.setPixel(x, y, qRgb(at(qRed(c)), at(qGreen(c)), at(qBlue(c))));
    }
  return img;
}

}  // namespace

TEST(JpegPreview, AnEighthOfThePictureInItsColoursForAFiftiethOfItsBytes) {
  // 1203 x 402 is no multiple of 8, so the preview size below is rounded up.
  const QImage src = noisy_blocks(1203, 402);
  const std::string plain = picturetest::jpeg_of(src);
  QTemporaryDir tmp;
  const QString png = tmp.filePath(QStringLiteral("src.png"));
  ASSERT_TRUE(tmp.isValid() && src.save(png));
  const struct {
    const char* name;
    std::string bytes;
    bool grey;
  } kinds[] = {
      {"4:2:0", plain, false},
      {"progressive", jpeg_of(src, true), false},
      {"4:4:4", picturetest::convert({png, QStringLiteral("-sampling-factor"), QStringLiteral("1x1"),
                                      QStringLiteral("jpeg:-")}),
       false},
      {"grey", jpeg_of(src.convertToFormat(QImage::Format_Grayscale8)), true},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    if (k.bytes.empty())
      continue;  // convert could not make it
    const std::string preview = picture::jpeg_preview(k.bytes);
    ASSERT_FALSE(preview.empty());
    // The preview may take at most kPreviewShareMax thousandths of the original's bytes;
    // multiplying keeps the comparison in integers.
    EXPECT_LE(preview.size() * 1000, k.bytes.size() * picture::kPreviewShareMax);
    const QImage small = QImage::fromData(QByteArray::fromStdString(preview));
    ASSERT_EQ(small.size(), QSize(151, 51));  // 1203 / 8 and 402 / 8, rounded up
    for (int by = 0; by < 2; ++by)
      for (int bx = 0; bx < 3; ++bx) {
        QImage block(1, 1, QImage::Format_RGB32);
        block.fill(picturetest::kBlockColours[by][bx]);
        // A grey source is compared with the block colour converted to grey.
        if (k.grey)
          block = block.convertToFormat(QImage::Format_Grayscale8);
        const QRgb want = block.pixel(0, 0);
        // Each block's middle: x = 151 * (2bx + 1) / 6 gives 25, 75 and 125, and y = 51 * (2by +
        // 1) / 4 gives 12 and 38.
        const QRgb got = small.pixel(151 * (2 * bx + 1) / 6, 51 * (2 * by + 1) / 4);
        EXPECT_NEAR(qRed(got), qRed(want), 12) << bx << "," << by;
        EXPECT_NEAR(qGreen(got), qGreen(want), 12) << bx << "," << by;
        EXPECT_NEAR(qBlue(got), qBlue(want), 12) << bx << "," << by;
      }
  }
}

TEST(JpegPreview, NoneWhereThereIsNoJpegToReadInFullOrItWouldNotPay) {
  const std::string good = picturetest::jpeg_of(noisy_blocks(400, 200));
  // The noisy picture does get a preview, which makes the empty results below meaningful.
  ASSERT_FALSE(picture::jpeg_preview(good).empty());
  const struct {
    const char* name;
    std::string bytes;
  } none[] = {
      {"nothing", ""},
      {"a GIF", "GIF89a...."},
      {"cut in half", good.substr(0, good.size() / 2)},
      {"CMYK", picturetest::print_jpeg(noisy_blocks(400, 200), picturetest::Print::AdobeCmyk)},
      {"a smooth gradient, cheap already", picturetest::jpeg_of(gradient(400, 200))},
  };
  // Empty input, a GIF, a cut file and CMYK give no preview, and neither does a smooth gradient,
  // whose JPEG is already so small that a preview would not pay.
  for (const auto& n : none)
    EXPECT_EQ(picture::jpeg_preview(n.bytes), "") << n.name;
}
