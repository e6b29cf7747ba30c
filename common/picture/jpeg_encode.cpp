/*
 * Converts any Qt picture to 32-bit RGB and passes its rows, padding included, to write_jpeg,
 * naming RGB32's byte layout so that libjpeg reads it without another conversion.
 */
#include "jpeg_encode.h"

#include "jpeg_write.h"

namespace picture {

std::string encode_jpeg(const QImage& image, int quality) {
  if (image.isNull())
    return {};
  const QImage rgb = image.format() == QImage::Format_RGB32
                         ? image
                         : image.convertToFormat(QImage::Format_RGB32);
  if (rgb.isNull())
    return {};
  // QImage::Format_RGB32 is BGRX in memory.
  return write_jpeg({rgb.width(), rgb.height(), 4, JCS_EXT_BGRX, rgb.constBits(),
                     static_cast<size_t>(rgb.bytesPerLine())},
                    quality);
}

}  // namespace picture
