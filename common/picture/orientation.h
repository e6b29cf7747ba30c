// Photo orientation: the EXIF tag that says how the stored pixels are to be
// turned to be seen upright, and the placing of stored rows into a picture
// turned that way, row by row, so that no second full-size picture is held.
#pragma once

#include <QImage>
#include <QSize>

#include <cstddef>
#include <vector>

namespace picture {

// EXIF orientation values 1..8: 1 upright, 2 mirrored, 3 turned by 180
// degrees, 4 flipped, 5 transposed, 6 turned by 90 degrees clockwise, 7
// transversed, 8 turned by 90 degrees counter-clockwise.
inline constexpr int kUpright = 1;

// The orientation in the body of a JPEG APP1 segment (starting "Exif\0\0"):
// 1 when there is none or it cannot be read.
int exif_orientation(const unsigned char* app1, std::size_t size);

// True for the orientations that exchange width and height (5 to 8).
inline bool swaps_sides(int orientation) { return orientation >= 5 && orientation <= 8; }

// The size of a picture stored at `stored` as it is meant to be seen.
inline QSize oriented_size(QSize stored, int orientation) {
  return swaps_sides(orientation) ? stored.transposed() : stored;
}

// Takes the stored rows of a picture, top to bottom, and places them into
// `target` (32-bit pixels, the oriented size) as the orientation says.
// Orientations that keep rows as rows write straight into the target; the
// others gather a band of rows and write it out across, so that beside the
// target only that band is held.
class Orienter {
 public:
  Orienter(QImage& target, int orientation);
  // The stored picture's size.
  QSize stored() const { return stored_; }
  // Where the next stored row goes, stored().width() pixels.
  QRgb* next_row();
  // The row from next_row() is written.
  void row_done();
  // Writes out what is still gathered (after the last row).
  void finish();

 private:
  void flush();

  QImage& target_;
  int orientation_;
  QSize stored_;
  int row_ = 0;                // stored rows taken so far
  int band_first_ = 0;         // stored row of the band's first row
  std::vector<QRgb> band_;     // rows of a band (turning orientations only)
};

}  // namespace picture
