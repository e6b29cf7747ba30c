// copy_picture: resized and mirrored copies of a picture.
#include "picture.h"

#include <QImage>

#include <cmath>
#include <cstdint>

namespace picture {
namespace {

// Largest copy made, in bytes of 32-bit pixels: a bound against absurd
// requests only. The viewers' size ranges keep their pictures far below it
// (at most 30000000 pixels and 16380 pixels a side) and make them through
// picture::Unscaled.
constexpr std::int64_t kMaxBytes = std::int64_t{1} << 31;

int round_side(double v) {
  if (!std::isfinite(v) || v > INT32_MAX || v < INT32_MIN)
    return 0;
  return static_cast<int>(std::nearbyint(v));
}

}  // namespace

QSize copy_size(QSize source, int width, int height, float percent) {
  if (percent > 0)
    return {round_side(static_cast<double>(percent) * source.width() / 100.0),
            round_side(static_cast<double>(percent) * source.height() / 100.0)};
  return {width > 0 ? width : source.width(), height > 0 ? height : source.height()};
}

QPixmap copy_picture(const QPixmap& source, int mode, int width, int height, float percent,
                     int stretch_mode) {
  if (mode == kSame)
    return source;
  if (mode < kFlipped || mode > kPlain || source.isNull())
    return {};
  const QSize size = copy_size(source.size(), width, height, percent);
  if (size.width() <= 0 || size.height() <= 0 ||
      std::int64_t{size.width()} * size.height() * 4 > kMaxBytes)
    return {};

  const Qt::TransformationMode quality =
      stretch_mode == kHalftone ? Qt::SmoothTransformation : Qt::FastTransformation;
  QImage img = source.toImage();
  if (img.size() != size)
    img = img.scaled(size, Qt::IgnoreAspectRatio, quality);
  else
    img = img.copy();  // a picture of its own even at the same size
  if (img.isNull())
    return {};
  if (mode != kPlain)
    img.mirror(mode != kFlipped, mode != kMirrored);
  return QPixmap::fromImage(std::move(img));
}

}  // namespace picture
