// Picture files made at test time: JPEGs in print colours, with an EXIF
// orientation or a colour profile, top-down BMPs, pictures that are partly
// transparent.
#pragma once

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace picturetest {

// Colours that no colour space bends much towards one another, each in a
// block of 16 x 16 pixels: red, green, blue over black, grey, white.
inline const QRgb kBlockColours[2][3] = {{qRgb(230, 20, 20), qRgb(20, 200, 40), qRgb(30, 40, 220)},
                                         {qRgb(0, 0, 0), qRgb(128, 128, 128), qRgb(255, 255, 255)}};
constexpr int kBlock = 16;

inline QImage blocks() {
  QImage img(3 * kBlock, 2 * kBlock, QImage::Format_RGB32);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      img.setPixel(x, y, kBlockColours[y / kBlock][x / kBlock]);
  return img;
}

inline std::string bytes_of(const QImage& img, const char* format, int quality = 95) {
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, format, quality);
  return out.toStdString();
}

inline std::string jpeg_of(const QImage& img) { return bytes_of(img, "JPEG"); }

// `jpeg` with an EXIF segment right after its start that holds only the
// orientation tag, in Intel or Motorola byte order.
inline std::string with_exif(const std::string& jpeg, int orientation, bool big_endian) {
  std::string tiff = big_endian ? std::string("MM\0\x2A\0\0\0\x08", 8) : std::string("II\x2A\0\x08\0\0\0", 8);
  auto u16 = [&](int v) {
    const char hi = static_cast<char>(v >> 8 & 0xFF), lo = static_cast<char>(v & 0xFF);
    tiff += big_endian ? std::string{hi, lo} : std::string{lo, hi};
  };
  auto u32 = [&](std::uint32_t v) {
    if (big_endian) {
      u16(static_cast<int>(v >> 16));
      u16(static_cast<int>(v & 0xFFFF));
    } else {
      u16(static_cast<int>(v & 0xFFFF));
      u16(static_cast<int>(v >> 16));
    }
  };
  u16(2);  // entries: a resolution unit, then the orientation
  u16(0x0128), u16(3), u32(1), u16(2), u16(0);
  u16(0x0112), u16(3), u32(1), u16(orientation), u16(0);
  u32(0);  // no next IFD
  const std::string body = std::string("Exif\0\0", 6) + tiff;
  const size_t len = body.size() + 2;
  const std::string app1 = std::string("\xFF\xE1", 2) + static_cast<char>(len >> 8) + static_cast<char>(len & 0xFF) + body;
  return jpeg.substr(0, 2) + app1 + jpeg.substr(2);
}

// How a print-colour JPEG is written.
enum class Print { AdobeCmyk, PlainCmyk, Ycck };

struct JpegError {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// `img` as a four-colour JPEG made with libjpeg: plain CMYK (0 = no ink, no
// Adobe marker), or inverted as Adobe's programs write it, as CMYK or YCCK.
inline std::string print_jpeg(const QImage& img, Print kind) {
  jpeg_compress_struct c{};
  JpegError err{};
  c.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = [](j_common_ptr p) { std::longjmp(reinterpret_cast<JpegError*>(p->err)->jump, 1); };
  unsigned char* out = nullptr;
  unsigned long size = 0;
  std::vector<unsigned char> row(static_cast<size_t>(img.width()) * 4);
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&c);
    std::free(out);
    return {};
  }
  jpeg_create_compress(&c);
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(img.width());
  c.image_height = static_cast<JDIMENSION>(img.height());
  c.input_components = 4;
  c.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_set_colorspace(&c, kind == Print::Ycck ? JCS_YCCK : JCS_CMYK);
  c.write_Adobe_marker = kind != Print::PlainCmyk;
  jpeg_start_compress(&c, TRUE);
  const bool inverted = kind != Print::PlainCmyk;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      const QRgb p = img.pixel(x, y);
      const int k = 255 - std::max({qRed(p), qGreen(p), qBlue(p)});
      const auto ink = [&](int v) { return k == 255 ? 0 : (255 - v - k) * 255 / (255 - k); };
      const int v[4] = {ink(qRed(p)), ink(qGreen(p)), ink(qBlue(p)), k};
      for (int i = 0; i < 4; ++i)
        row[static_cast<size_t>(x) * 4 + static_cast<size_t>(i)] = static_cast<unsigned char>(inverted ? 255 - v[i] : v[i]);
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string bytes(reinterpret_cast<const char*>(out), size);
  std::free(out);
  return bytes;
}

// Runs ImageMagick's `convert` (scripts/deps installs it) with `args`; its
// standard output, empty when it failed.
inline std::string convert(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral("convert"), args);
  if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return {};
  return p.readAllStandardOutput().toStdString();
}

// `img` as a BMP stored top-down: the header's height negative, the first
// row first (24 bits a pixel).
inline std::string top_down_bmp(const QImage& img) {
  const int w = img.width(), h = img.height();
  const int row_bytes = (w * 3 + 3) / 4 * 4;
  std::string b;
  auto u16 = [&](int v) { b += static_cast<char>(v & 0xFF), b += static_cast<char>(v >> 8 & 0xFF); };
  auto u32 = [&](std::int64_t v) { u16(static_cast<int>(v & 0xFFFF)), u16(static_cast<int>(v >> 16 & 0xFFFF)); };
  b += "BM";
  u32(54 + row_bytes * h), u32(0), u32(54);
  u32(40), u32(w), u32(std::uint32_t(-h)), u16(1), u16(24), u32(0), u32(row_bytes * h), u32(2835), u32(2835), u32(0), u32(0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const QRgb p = img.pixel(x, y);
      b += static_cast<char>(qBlue(p)), b += static_cast<char>(qGreen(p)), b += static_cast<char>(qRed(p));
    }
    b.append(static_cast<size_t>(row_bytes - w * 3), '\0');
  }
  return b;
}

// Largest difference of any channel between two pictures of the same size.
inline int worst_difference(const QImage& a, const QImage& b) {
  if (a.size() != b.size())
    return 256;
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                        std::abs(qBlue(p) - qBlue(q))});
    }
  return worst;
}

// The colour in the middle of block (column, row).
inline QRgb block_centre(const QImage& img, int column, int row) {
  return img.pixel(column * kBlock + kBlock / 2, row * kBlock + kBlock / 2);
}

}  // namespace picturetest
