// The size bar's range, in percent of the picture's own size, shared by both
// viewers: the wide one measures along the width and the screen's width, the
// tall one along the height and the display height.
#pragma once

#include <cmath>
#include <cstdint>

#include "toolkit.h"

namespace form {

// Pictures above this many pixels are never resized.
inline constexpr std::int64_t kMaxScaledPixels = 30000000;
// Largest side, in pixels, a resized picture may get.
inline constexpr double kMaxEdge = 16380.0;

// Width times height of a picture, exact (a float would round 30000001).
inline std::int64_t pixel_count(int w, int h) {
  return static_cast<std::int64_t>(w) * static_cast<std::int64_t>(h);
}

// Sets the range on `bar` step by step as the viewers do: each step reads
// back what the bar kept, and a refused assignment is skipped. `along` is the
// picture's side in the moving direction, `available` the screen's room for
// it; `on_longer` runs when the picture is longer than that room, before the
// minimum is set. Returns true when the picture is shorter than the room:
// the range then runs from the size that fills it to twice that.
template <class Bar, class OnLonger>
bool apply_size_range(Bar& bar, float w, float h, float along, float available,
                      OnLonger&& on_longer) {
  int v = 0;
  const double area = static_cast<double>(h) * static_cast<double>(w);
  if (area > 0 && tk::round_i16(std::sqrt(static_cast<double>(kMaxScaledPixels) / area) * 100.0, v))
    bar.setMax(v);
  if (bar.Max() < 100)
    bar.setMax(100);
  if (bar.Max() > 200)
    bar.setMax(200);
  if (static_cast<double>(w) * bar.Max() / 100.0 > kMaxEdge && w > 0)
    bar.setMax(static_cast<long long>(std::floor(static_cast<float>(kMaxEdge) / w * 100.0f)));
  if (static_cast<double>(h) * bar.Max() / 100.0 > kMaxEdge && h > 0)
    bar.setMax(static_cast<long long>(std::floor(static_cast<float>(kMaxEdge) / h * 100.0f)));
  if (bar.Max() > 200)
    bar.setMax(200);

  if (along > available)
    on_longer();

  if (along < available) {
    const float r = along > 0 ? available / along : 0.0f;  // an empty picture leaves r at 0
    float m = 100.0f * r * 2.0f;
    if (m > 32000.0f)
      m = 32000.0f;
    if (tk::round_i16(m, v))
      bar.setMax(v);
    if (tk::round_i16(m / 2.0f, v))
      bar.setValue(v);
    bar.setMin(bar.Value());
    return true;
  }
  const float r = along / available;
  if (tk::round_i16(100.0f / r, v))
    bar.setMin(v);
  bar.setValue(100);
  return false;
}

}  // namespace form
