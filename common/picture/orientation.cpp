// EXIF orientation, and stored rows placed into a turned picture.
#include "orientation.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace picture {
namespace {

// The band buffer holds the stored width times 32 pixels, e.g. 4000 × 32 = 128000 pixels, far
// below a second full picture.
constexpr int kBandRows = 32;  // a band's rows: 128 bytes of each target row a pass
constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShort = 3;

// Reads a TIFF structure in its byte order, every read checked against the end.
struct Tiff {
  const unsigned char* p;
  std::size_t size;
  bool big_endian;

  bool u16(std::size_t at, std::uint16_t& v) const {
    // Two tests rather than at + 2 > size, so that a huge `at` cannot wrap around.
    if (at > size || size - at < 2)
      return false;
    v = big_endian ? static_cast<std::uint16_t>(p[at] << 8 | p[at + 1])
                   : static_cast<std::uint16_t>(p[at + 1] << 8 | p[at]);
    return true;
  }
  bool u32(std::size_t at, std::uint32_t& v) const {
    std::uint16_t a = 0, b = 0;
    if (!u16(at, a) || !u16(at + 2, b))
      return false;
    v = big_endian ? (std::uint32_t{a} << 16 | b) : (std::uint32_t{b} << 16 | a);
    return true;
  }
};

}  // namespace

int exif_orientation(const unsigned char* app1, std::size_t size) {
  static constexpr unsigned char kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
  // 6 bytes of Exif header plus the 8-byte TIFF header: byte order, 42, and the first IFD offset.
  if (size < 6 + 8 || std::memcmp(app1, kExif, 6) != 0)
    return kUpright;
  const unsigned char* tiff = app1 + 6;
  const std::size_t n = size - 6;
  if (!((tiff[0] == 'I' && tiff[1] == 'I') || (tiff[0] == 'M' && tiff[1] == 'M')))
    return kUpright;
  const Tiff t{tiff, n, tiff[0] == 'M'};
  std::uint16_t magic = 0, entries = 0;
  std::uint32_t ifd = 0;
  // The IFD offset counts from the TIFF header; an offset past the end fails in u16.
  if (!t.u16(2, magic) || magic != 42 || !t.u32(4, ifd) || !t.u16(ifd, entries))
    return kUpright;
  for (std::uint32_t i = 0; i < entries; ++i) {
    // Entries of 12 bytes follow the 2-byte entry count; size_t arithmetic keeps `at` from
    // wrapping.
    const std::size_t at = std::size_t{ifd} + 2 + 12 * std::size_t{i};
    std::uint16_t tag = 0, type = 0, value = 0;
    std::uint32_t count = 0;
    // A single SHORT value sits in the first two bytes of the entry's value field.
    if (!t.u16(at, tag) || !t.u16(at + 2, type) || !t.u32(at + 4, count) || !t.u16(at + 8, value))
      return kUpright;
    if (tag == kOrientationTag)
      return type == kShort && count == 1 && value >= 1 && value <= 8 ? value : kUpright;
  }
  return kUpright;
}

Orienter::Orienter(QImage& target, int orientation)
    : target_(target),
      orientation_(orientation >= 1 && orientation <= 8 ? orientation : kUpright),
      stored_(swaps_sides(orientation_) ? target.size().transposed() : target.size()) {
  if (swaps_sides(orientation_))
    band_.resize(static_cast<std::size_t>(stored_.width()) * kBandRows);
}

QRgb* Orienter::next_row() {
  if (swaps_sides(orientation_))
    return band_.data() + static_cast<std::size_t>(row_ - band_first_) * static_cast<std::size_t>(stored_.width());
  const bool flipped = orientation_ == 3 || orientation_ == 4;
  // Orientations 3 and 4 fill the target bottom up: with 100 stored rows, row 0 goes to scanline
  // 99.
  return reinterpret_cast<QRgb*>(target_.scanLine(flipped ? stored_.height() - 1 - row_ : row_));
}

void Orienter::row_done() {
  // Mirroring orientations reverse the finished row in place; next_row still points at that row
  // because row_ has not moved yet.
  if (orientation_ == 2 || orientation_ == 3) {
    QRgb* row = next_row();
    std::reverse(row, row + stored_.width());
  }
  ++row_;
  // When the band is full it is written out, so the next row starts again at band index 0.
  if (swaps_sides(orientation_) && row_ - band_first_ == kBandRows)
    flush();
}

void Orienter::finish() {
  if (swaps_sides(orientation_))
    flush();
}

// Stored pixel (x, y) of a W x H picture lands at target row x (5, 6) or
// W-1-x (7, 8), column y (5, 8) or H-1-y (6, 7).
void Orienter::flush() {
  // Example, orientation 6 with a stored picture of 4 × 3: pixel (1, 0) goes to target row 1,
  // column 3-1-0 = 2.
  const int rows = row_ - band_first_;
  const int w = stored_.width(), h = stored_.height();
  const bool rows_reversed = orientation_ == 7 || orientation_ == 8;
  const bool columns_reversed = orientation_ == 6 || orientation_ == 7;
  for (int x = 0; x < w; ++x) {
    auto* dst = reinterpret_cast<QRgb*>(target_.scanLine(rows_reversed ? w - 1 - x : x));
    const QRgb* src = band_.data() + x;
    for (int i = 0; i < rows; ++i) {
      const int y = band_first_ + i;
      dst[columns_reversed ? h - 1 - y : y] = src[static_cast<std::size_t>(i) * static_cast<std::size_t>(w)];
    }
  }
  // The next band starts at the first row not yet written.
  band_first_ = row_;
}

}  // namespace picture
