// Fuzzes the JPEG decoder on raw bytes: it decodes, refuses or hands the
// file on, and never crashes, leaks or reads outside the input; what it
// decodes it also decodes straight to another size.
#include <cstdint>
#include <cstdlib>

#include "jpeg_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QImage img;
  const picture::JpegResult r = picture::decode_jpeg(data, size, 64 << 20, img);
  if (r == picture::JpegResult::Decoded) {
    if (img.isNull() || static_cast<std::int64_t>(img.sizeInBytes()) > (64 << 20))
      std::abort();
    volatile QRgb corner = img.pixel(img.width() - 1, img.height() - 1);
    (void)corner;
    // The same JPEG straight to another size, through the band scaler.
    const QSize other(img.width() / 3 + 1, img.height() * 2 / 3 + 1);
    if (static_cast<std::int64_t>(other.width()) * other.height() <= (4 << 20)) {
      const QImage scaled = picture::decode_jpeg_at(data, size, other);
      if (!scaled.isNull() && scaled.size() != other)
        std::abort();
    }
  } else if (!img.isNull()) {
    std::abort();
  }
  return 0;
}
