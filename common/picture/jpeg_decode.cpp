// The JPEG decoder on libjpeg-turbo: at the picture's own size, or straight to another.
#include "jpeg_decode.h"

#include <csetjmp>
#include <cstdio>
#include <algorithm>

#include <jpeglib.h>

#include "band_scale.h"

namespace picture {
namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

[[noreturn]] void on_error(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void on_message(j_common_ptr) {}  // warnings (a file cut short) stay quiet

bool handled_colour(const jpeg_decompress_struct& cinfo) {
  // CMYK and the like: Qt knows them.
  return cinfo.jpeg_color_space == JCS_YCbCr || cinfo.jpeg_color_space == JCS_GRAYSCALE ||
         cinfo.jpeg_color_space == JCS_RGB;
}

// Decodes the JPEG that `attach` hands to the decompressor at its own size
// into a picture with pixels of its own mapping. Nothing with a destructor
// lives between setjmp and a longjmp to it: the picture is made only once
// the header is read and every later failure ends in a plain return.
template <class Attach>
JpegResult decode_own_size(Attach attach, std::int64_t max_bytes, QImage& out) {
  jpeg_decompress_struct cinfo{};
  ErrorManager err{};
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = on_error;
  err.pub.output_message = on_message;
  QImage* volatile target = nullptr;
  volatile JpegResult failure = JpegResult::NotHandled;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    delete target;
    return failure;
  }
  jpeg_create_decompress(&cinfo);
  attach(&cinfo);
  jpeg_read_header(&cinfo, TRUE);
  if (!handled_colour(cinfo)) {
    jpeg_destroy_decompress(&cinfo);
    return JpegResult::NotHandled;
  }
  cinfo.out_color_space = JCS_EXT_BGRA;  // the byte order of QImage::Format_RGB32, alpha 0xFF
  jpeg_start_decompress(&cinfo);
  const std::int64_t w = cinfo.output_width, h = cinfo.output_height;
  if (w <= 0 || h <= 0 || w > INT32_MAX / 4 || h > INT32_MAX || w * 4 * h > max_bytes) {
    failure = JpegResult::TooLarge;
    on_error(reinterpret_cast<j_common_ptr>(&cinfo));
  }
  target = new QImage(mapped_image(QSize(static_cast<int>(w), static_cast<int>(h))));
  if (target->isNull())
    on_error(reinterpret_cast<j_common_ptr>(&cinfo));
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = target->scanLine(static_cast<int>(cinfo.output_scanline));
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  out = std::move(*target);
  delete target;
  return JpegResult::Decoded;
}

constexpr int kBandRows = 16;

}  // namespace

JpegResult decode_jpeg(const unsigned char* data, size_t size, std::int64_t max_bytes,
                       QImage& out) {
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
    return JpegResult::NotHandled;
  return decode_own_size(
      [&](j_decompress_ptr c) { jpeg_mem_src(c, data, static_cast<unsigned long>(size)); },
      max_bytes, out);
}

JpegResult decode_jpeg_file(std::FILE* file, std::int64_t max_bytes, QImage& out) {
  unsigned char magic[2] = {};
  if (std::fread(magic, 1, 2, file) != 2 || magic[0] != 0xFF || magic[1] != 0xD8)
    return JpegResult::NotHandled;
  std::rewind(file);
  return decode_own_size([&](j_decompress_ptr c) { jpeg_stdio_src(c, file); }, max_bytes, out);
}

QImage decode_jpeg_at(const unsigned char* data, size_t size, QSize target_size) {
  if (size < 4 || target_size.isEmpty())
    return {};
  QImage out = mapped_image(target_size);
  if (out.isNull())
    return {};
  jpeg_decompress_struct cinfo{};
  ErrorManager err{};
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = on_error;
  err.pub.output_message = on_message;
  uchar* const bits = out.bits();
  const qsizetype out_bpl = out.bytesPerLine();
  // Made after setjmp, so held through pointers that a longjmp leaves intact.
  unsigned char* volatile band = nullptr;
  BandScaler* volatile scaler = nullptr;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    delete scaler;
    delete[] band;
    return {};
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_EXT_BGRA;
  // The decoder's own scaling: the smallest eighth that is not below the
  // target in either direction (up to twice the size).
  const double need = std::max(static_cast<double>(target_size.width()) / cinfo.image_width,
                               static_cast<double>(target_size.height()) / cinfo.image_height);
  unsigned num = 1;
  while (num < 16 && num < need * 8 - 1e-9)
    ++num;
  cinfo.scale_num = num;
  cinfo.scale_denom = 8;
  jpeg_calc_output_dimensions(&cinfo);
  const QSize decoded(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height));
  jpeg_start_decompress(&cinfo);
  if (decoded == target_size) {
    // Exactly the size asked for: straight into the picture.
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = bits + out_bpl * static_cast<qsizetype>(cinfo.output_scanline);
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
  } else {
    scaler = new BandScaler(decoded, out);
    const size_t bpl = static_cast<size_t>(decoded.width()) * 4;
    band = new unsigned char[bpl * kBandRows];
    JSAMPROW rows[kBandRows];
    for (int i = 0; i < kBandRows; ++i)
      rows[i] = band + bpl * static_cast<size_t>(i);
    while (cinfo.output_scanline < cinfo.output_height) {
      const JDIMENSION n = jpeg_read_scanlines(&cinfo, rows, kBandRows);
      for (JDIMENSION i = 0; i < n; ++i)
        scaler->push(reinterpret_cast<const QRgb*>(rows[i]));
    }
    delete scaler;
    scaler = nullptr;
    delete[] band;
    band = nullptr;
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return out;
}

}  // namespace picture
