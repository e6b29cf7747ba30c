// Arithmetic of the tall viewer, free of widgets.
#pragma once

#include <cstdint>

#include "toolkit.h"

namespace vertikal {

// One step of the up-and-down movement. `top` is the picture's top inside an
// area `area_height` high; `step` pixels are taken off the top per tick
// (+1 up, -1 down), a step of 1 being `px` pixels. The picture turns one
// step past its bottom end and on reaching its top end.
inline void tick_vertical(float& top, std::int32_t& step, float area_height, float picture_height,
                          float scroll_step, float px = 1) {
  if (area_height - picture_height > top)
    step = step == INT32_MIN ? INT32_MAX : -step;
  if (top >= 0)
    step = tk::round_i32(scroll_step);
  top = static_cast<float>(static_cast<double>(top) - static_cast<double>(step) * px);
}

// Horizontal place of the picture: centred, the difference rounded first,
// then halved toward zero.
inline int centred_left(float area_width, float picture_width) {
  return tk::round_i32(area_width - picture_width) / 2;
}

// Where a drag may take the picture: it sticks to the end it reached.
// Returns true and sets `top` when the picture is at or past an end.
inline bool drag_at_end(float& top, float area_height, float picture_height) {
  if (top >= 0) {
    top = 0;
    return true;
  }
  if (area_height - picture_height >= top) {
    top = area_height - picture_height;
    return true;
  }
  return false;
}

}  // namespace vertikal
