/*
 * Computes a copy's centred top by rounding the free height, then halving it toward zero.
 */
#include "viewer_layout.h"

namespace viewer {

int centred_top(float view_height, float picture_height, float toolbar_height) {
  return tk::round_i32(view_height - picture_height - toolbar_height) / 2;
}

}  // namespace viewer
