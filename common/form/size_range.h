// The size bar's range, in percent of the picture's own size, shared by both
// viewers: the wide one measures along the width and the screen's width, the
// tall one along the height and the display height. Every value the range
// allows asks for a copy that can be made.
#pragma once

#include <cmath>
#include <cstdint>

#include "range_model.h"
#include "toolkit.h"

namespace form {

// Pictures above this many pixels are never resized.
inline constexpr std::int64_t kMaxScaledPixels = 30000000;
// Largest side, in pixels, a resized picture may get.
inline constexpr double kMaxEdge = 16380.0;
// Largest value of the size bar.
inline constexpr int kMaxPercent = 32000;

// Width times height of a picture, exact (a float would round 30000001).
inline std::int64_t pixel_count(int w, int h) {
  return static_cast<std::int64_t>(w) * static_cast<std::int64_t>(h);
}

// The copy's side at `percent` %, rounded as copies are (nearest, ties to even).
inline std::int64_t copy_side(int side, int percent) {
  return static_cast<std::int64_t>(std::nearbyint(static_cast<double>(percent) * side / 100.0));
}

// Whether a copy of a w x h picture at `percent` % may be made: each side at
// least 1 and at most kMaxEdge pixels, at most kMaxScaledPixels pixels.
inline bool copy_allowed(int w, int h, int percent) {
  const std::int64_t cw = copy_side(w, percent), ch = copy_side(h, percent);
  return cw >= 1 && ch >= 1 && cw <= kMaxEdge && ch <= kMaxEdge && cw * ch <= kMaxScaledPixels;
}

struct SizeRange {
  int min = 100, max = 100, value = 100;
  bool shorter = false;  // the picture is shorter than the room (fills it at `min`)
  bool scalable = false;  // false: the picture keeps its own size, the bar stays at 100
};

// The bar's own steps, run on a plain range model: each step reads back what
// the bar kept, and a refused assignment is skipped. `along` is the
// picture's side in the moving direction, `available` the screen's room.
inline SizeRange bar_size_range(float w, float h, float along, float available) {
  tk::RangeModel bar(25, 200, 100);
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

  SizeRange r;
  if (along < available) {
    const float q = along > 0 ? available / along : 0.0f;
    float m = 100.0f * q * 2.0f;
    if (m > static_cast<float>(kMaxPercent))
      m = static_cast<float>(kMaxPercent);
    if (tk::round_i16(m, v))
      bar.setMax(v);
    if (tk::round_i16(m / 2.0f, v))
      bar.setValue(v);
    bar.setMin(bar.Value());
    r.shorter = true;
  } else {
    const float q = along / available;
    if (tk::round_i16(100.0f / q, v))
      bar.setMin(v);
    bar.setValue(100);
  }
  r.min = bar.Min();
  r.max = bar.Max();
  r.value = bar.Value();
  return r;
}

// The size range of a w x h picture: the bar's range, narrowed to the
// sizes whose copies may be made (copy_allowed). A picture that is never
// resized (empty, above kMaxScaledPixels, or without any such size) gets
// the range 100 .. 100.
inline SizeRange size_range(int w, int h, float along, float available) {
  SizeRange r = bar_size_range(static_cast<float>(w), static_cast<float>(h), along, available);
  const SizeRange fixed{100, 100, 100, r.shorter, false};
  if (w <= 0 || h <= 0 || pixel_count(w, h) > kMaxScaledPixels)
    return fixed;
  // The allowed sizes are one run of values: from the first whose sides
  // are not 0 to the last that fits.
  int lo = 1;
  while (lo <= kMaxPercent && !copy_allowed(w, h, lo))
    ++lo;
  if (lo > kMaxPercent)
    return fixed;
  int hi = lo;
  while (hi < kMaxPercent && copy_allowed(w, h, hi + 1))
    ++hi;
  auto clamp = [lo, hi](int v) { return v < lo ? lo : v > hi ? hi : v; };
  r.min = clamp(r.min);
  r.max = clamp(r.max);
  if (r.min > r.max)
    r.min = r.max;
  r.value = r.value < r.min ? r.min : r.value > r.max ? r.max : r.value;
  r.scalable = true;
  return r;
}

}  // namespace form
