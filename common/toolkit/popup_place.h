// Where an info popup goes: a framed text next to a marker, kept inside the
// box that holds both (its top, bottom and right edges), and inside the
// part of the box that is on the screen.
#pragma once

#include "toolkit.h"

namespace tk {

struct PopupPlace {
  float frame_left, frame_top, frame_width, frame_height;
  float text_left, text_top;
};

// A rectangle in the box's pixels.
struct PopupArea {
  float left, top, width, height;
};

// The frame is 4 pixels larger than the text on every side and starts at the
// marker's left, 10 pixels above its top. Pulled down to the box's top, then
// up to its bottom (a frame taller than the box ends above it), then left to
// its right edge. Then, given the part of the box that is on the screen
// (`shown`), moved into it: up from its bottom, down from its top, left from
// its right edge, right from its left edge, each where the frame is not
// larger than that part. The text is centred in the frame.
inline PopupPlace popup_place(float marker_left, float marker_top, float text_width,
                              float text_height, float box_width, float box_height,
                              const PopupArea* shown = nullptr) {
  PopupPlace p{};
  p.frame_height = text_height + 8;
  p.frame_width = text_width + 8;
  p.frame_left = marker_left;
  p.frame_top = marker_top - 10;
  if (p.frame_top < 0)
    p.frame_top = 0;
  if (static_cast<float>(p.frame_top + p.frame_height) > box_height)
    p.frame_top = box_height - p.frame_height;
  if (static_cast<float>(p.frame_left + p.frame_width) > box_width)
    p.frame_left = box_width - p.frame_width;
  // Into the part shown, in each direction in which the frame fits it.
  if (shown && p.frame_height <= shown->height) {
    if (p.frame_top + p.frame_height > shown->top + shown->height)
      p.frame_top = shown->top + shown->height - p.frame_height;
    if (p.frame_top < shown->top)
      p.frame_top = shown->top;
  }
  if (shown && p.frame_width <= shown->width) {
    if (p.frame_left + p.frame_width > shown->left + shown->width)
      p.frame_left = shown->left + shown->width - p.frame_width;
    if (p.frame_left < shown->left)
      p.frame_left = shown->left;
  }
  p.text_top = p.frame_top + static_cast<float>(round_i32(p.frame_height - text_height) / 2);
  p.text_left = p.frame_left + static_cast<float>(round_i32(p.frame_width - text_width) / 2);
  return p;
}

}  // namespace tk
