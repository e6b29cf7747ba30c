// One step of the automatic movement, on the copies' positions only.
#pragma once

#include <cstdint>

namespace viewer {

enum class Direction { Left, Right, None };

// Continuous movement: the two copies travel `step` pixels in `dir` and the
// one that has left the view jumps to the far side of its partner, so they
// always lie edge to edge. l1/l2 are the copies' left edges, w1/w2 their widths.
inline void tick_continuous(float& l1, float& l2, float w1, float w2, float step, Direction dir) {
  if (dir == Direction::Left) {
    if (l2 >= 0) {
      l2 = l2 - step;
      l1 = l2 - w2;
    } else {
      l1 = l2 + w2;
    }
    if (l1 >= 0) {
      l1 = l1 - step;
      l2 = l1 - w1;
    } else {
      l2 = l1 + w1;
    }
  } else if (dir == Direction::Right) {
    if (l2 <= 0) {
      l2 = l2 + step;
      l1 = l2 + w2;
    } else {
      l1 = l2 - w2;
    }
    if (l1 <= 0) {
      l1 = l1 + step;
      l2 = l1 + w1;
    } else {
      l2 = l1 - w1;
    }
  }
}

// Swinging movement of the first copy inside a view `view_width` wide: it
// turns once it has passed either end (by one step). A step of 1 moves it
// `px` pixels.
inline void tick_alternating(float& l1, std::int32_t& step, float w1, float view_width,
                             float px = 1) {
  l1 = static_cast<float>(static_cast<double>(l1) + static_cast<double>(step) * px);
  const float d = view_width - w1;
  if (d > l1 || l1 > 0)
    step = step == INT32_MIN ? INT32_MAX : -step;
}

}  // namespace viewer
