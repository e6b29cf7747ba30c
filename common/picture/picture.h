// Resized and mirrored copies of a picture (the scaled copies the size bars ask for).
#pragma once

#include <QPixmap>

namespace picture {

// Copy modes.
inline constexpr int kSame = 0;      // no copy: the source itself
inline constexpr int kFlipped = 1;   // top and bottom exchanged
inline constexpr int kMirrored = 2;  // left and right exchanged
inline constexpr int kTurned = 3;    // both: turned by 180 degrees
inline constexpr int kPlain = 4;
// Stretch mode that draws with smooth (halftone-quality) scaling.
inline constexpr int kHalftone = 4;

// Target size of a copy: percent > 0 scales both sides (rounded to nearest,
// ties to even); otherwise width/height, where 0 or less keeps the source's.
QSize copy_size(QSize source, int width, int height, float percent);

// A new picture made from `source`, which is never changed. Mode 0 returns
// the source itself. Returns an empty picture when the copy cannot be made
// (an empty source, an empty or too large target, an unknown mode).
QPixmap copy_picture(const QPixmap& source, int mode, int width, int height, float percent,
                     int stretch_mode);

}  // namespace picture
