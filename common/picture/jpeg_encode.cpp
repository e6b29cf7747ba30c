#include "jpeg_encode.h"

#include "jpeg_error.h"

#include <cstdlib>

namespace picture {
namespace {

// Compresses the 32-bit rows of `image` into `out`; false on a libjpeg
// error. Nothing in this frame needs a destructor (see jpeg_error.h).
bool compress(jpeg_compress_struct& c, JpegErrors& errors, const QImage& image, int quality,
              unsigned char*& out, unsigned long& size, bool& created) {
  if (setjmp(errors.jump))
    return false;
  jpeg_create_compress(&c);
  created = true;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(image.width());
  c.image_height = static_cast<JDIMENSION>(image.height());
  c.input_components = 4;
  c.in_color_space = JCS_EXT_BGRX;  // QImage::Format_RGB32 in memory
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  c.optimize_coding = TRUE;
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    auto* row = const_cast<JSAMPROW>(image.constScanLine(static_cast<int>(c.next_scanline)));
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  return true;
}

}  // namespace

std::string encode_jpeg(const QImage& image, int quality) {
  if (image.isNull())
    return {};
  const QImage rgb = image.format() == QImage::Format_RGB32
                         ? image
                         : image.convertToFormat(QImage::Format_RGB32);
  if (rgb.isNull())
    return {};
  jpeg_compress_struct c{};
  JpegErrors errors{};
  use_jpeg_errors(c, errors);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  bool created = false;
  const bool ok = compress(c, errors, rgb, quality, out, size, created);
  if (created)
    jpeg_destroy_compress(&c);
  std::string bytes = ok && out ? std::string(reinterpret_cast<const char*>(out), size) : std::string();
  std::free(out);
  return bytes;
}

}  // namespace picture
