// JPEG pictures decoded straight into 32-bit pixels with libjpeg-turbo:
// several times faster than going through Qt's image plugin for large
// panoramas, which is most of a viewer's start-up.
#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>

namespace picture {

enum class JpegResult { Decoded, TooLarge, NotHandled };

// Decodes `data` when it is a JPEG that libjpeg-turbo can put out as 32-bit
// pixels. TooLarge: its pixels would take more than `max_bytes`, nothing was
// allocated. NotHandled: not a JPEG, or one to leave to Qt (odd colour
// spaces, broken headers). A JPEG cut short decodes with grey in place of
// what is missing.
JpegResult decode_jpeg(const unsigned char* data, size_t size, std::int64_t max_bytes,
                       QImage& out);

}  // namespace picture
