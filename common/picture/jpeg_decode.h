// JPEG pictures decoded straight into 32-bit pixels with libjpeg-turbo:
// several times faster than going through Qt's image plugin for large
// panoramas, which is most of a viewer's start-up. Also decodes straight to
// another size: the decoder scales by eighths itself, the rest is scaled in
// bands into the new picture, so no full-size picture is ever held for it.
#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace picture {

enum class JpegResult { Decoded, TooLarge, NotHandled };

// Decodes `data` when it is a JPEG that libjpeg-turbo can put out as 32-bit
// pixels. TooLarge: its pixels would take more than `max_bytes`, nothing was
// allocated. NotHandled: not a JPEG, or one to leave to Qt (odd colour
// spaces, broken headers). A JPEG cut short decodes with grey in place of
// what is missing.
JpegResult decode_jpeg(const unsigned char* data, size_t size, std::int64_t max_bytes,
                       QImage& out);
// The same from an open file, read in small pieces (the file's bytes are
// never all in memory at once).
JpegResult decode_jpeg_file(std::FILE* file, std::int64_t max_bytes, QImage& out);

// The JPEG in `data` (one that decode_jpeg decoded) at `size`, smooth. An
// empty picture when it cannot be made.
QImage decode_jpeg_at(const unsigned char* data, size_t size, QSize target);

}  // namespace picture
