// JPEG pictures decoded straight into 32-bit pixels with libjpeg-turbo:
// several times faster than going through Qt's image plugin for large
// panoramas, which is most of a viewer's start-up. Also decodes straight to
// another size: the decoder scales by eighths itself, the rest is scaled in
// bands into the new picture, so no full-size picture is ever held for it.
//
// Every picture comes out as it is meant to be seen: CMYK and YCCK turned
// into RGB, the EXIF orientation applied (sizes are the turned sizes), and
// a colour profile other than sRGB converted to sRGB.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>

namespace picture {

enum class JpegResult { Decoded, TooLarge, NotHandled };

// Where a picture's rows go while it is decoded: a width x height picture of
// 32-bit pixels at `bits`, which `hold` keeps.
struct RowsInPlace {
  std::shared_ptr<const void> hold;
  const uchar* bits = nullptr;
  qsizetype bytes_per_line = 0;
  QSize size;
};
// A read-only picture of the first `rows` rows there, sharing their pixels
// (and keeping them while it lives); null for no rows.
QImage rows_of(const RowsInPlace& where, int rows);

// What a JPEG's header says.
struct JpegHeader {
  QSize size;           // as it is meant to be seen
  int orientation = 1;  // EXIF, 1..8
  bool cmyk = false;        // CMYK or YCCK
  bool profile = false;     // carries an ICC colour profile
  bool arithmetic = false;  // arithmetic rather than Huffman coding
};

// The header of the JPEG in `data` or in an open file (read from its start);
// false when it is none or one the decoder does not handle.
bool read_jpeg_header(const unsigned char* data, size_t size, JpegHeader& out);
bool read_jpeg_header_file(std::FILE* file, JpegHeader& out);

// Decodes `data`. TooLarge: its pixels would take more than `max_bytes`,
// nothing was allocated. NotHandled: not a JPEG, or one this decoder cannot
// decode (an unknown colour space, a broken header). A JPEG cut short
// decodes with grey in place of what is missing; `cut_short`, when given,
// tells whether that happened.
// `go_on`, when given, is asked before each row or band of rows: false
// ends the decoding early (NotHandled); it may also wait.
// `rows_in_place`, when given, hears once, before the first row, where the
// rows go when they are decoded straight into their place from the top
// (an upright or mirrored picture without a colour profile); it is not
// called for other pictures. Each row is final when `go_on` is asked for
// the next one.
JpegResult decode_jpeg(const unsigned char* data, size_t size, std::int64_t max_bytes,
                       QImage& out, bool* cut_short = nullptr,
                       const std::function<bool()>& go_on = {},
                       const std::function<void(const RowsInPlace&)>& rows_in_place = {});
// The same from an open file, read in small pieces (the file's bytes are
// never all in memory at once).
JpegResult decode_jpeg_file(std::FILE* file, std::int64_t max_bytes, QImage& out);

// The JPEG in `data` (one that decode_jpeg decoded) at `size` (a size as the
// picture is seen), smooth. An empty picture when it cannot be made.
QImage decode_jpeg_at(const unsigned char* data, size_t size, QSize target);

// The largest part decode_jpeg_part makes, in pixels.
inline constexpr std::int64_t kMaxPartPixels = 64000000;

// The rectangle `part` of the JPEG in `data` as it is seen at its own size,
// pixel for pixel what decode_jpeg gives there, decoding little more than
// the part: the columns around it only, nothing below it, the rows above
// it read but not made into pixels. Empty when it cannot be made (also a
// part outside the picture).
QImage decode_jpeg_part(const unsigned char* data, size_t size, QRect part);

// A first look at a large JPEG, before the whole is decoded: the rectangle
// `part` of the picture shown at `shown` size. At the picture's own size
// only the part is decoded (decode_jpeg_part); at another size the picture
// is decoded straight to it. Empty when it cannot be made.
QImage first_look(const unsigned char* data, size_t size, QSize shown, QRect part);

}  // namespace picture
