// Arithmetic of the wide viewer's window, free of widgets.
#pragma once

#include <QString>

#include <cmath>
#include <cstdint>

#include "toolkit.h"

namespace viewer {

// Pictures above this many pixels are never resized.
inline constexpr std::int64_t kMaxScaledPixels = 30000000;
// Largest edge, in pixels, a resized picture may get.
inline constexpr double kMaxEdge = 16380.0;

// "Zelvorin  - Panorama: <name>  Groesse: <W>x<H> Pixel"
QString title_text(const QString& program_name, int width, int height);

// Vertical place of a copy: centred in the view above the tool bar, the
// difference rounded to an integer first, then halved toward zero.
int centred_top(float view_height, float picture_height, float toolbar_height);

// Width times height of a picture, exact (a float would round 30000001).
inline std::int64_t pixel_count(int w, int h) {
  return static_cast<std::int64_t>(w) * static_cast<std::int64_t>(h);
}

// Sets the size bar's range (percent of the picture's own size) for a picture
// of w x h pixels on a screen screen_w pixels wide, in the order the viewer
// does it: each step reads back what the bar kept, and a refused assignment
// is skipped. `switch_alternating` runs when the start mode asks for the
// swinging movement and the picture is wider than the screen.
// Returns true when the picture is narrower than the screen (the mode button
// is then disabled).
template <class Bar, class SwitchAlternating>
bool apply_size_range(Bar& bar, float w, float h, int screen_w, char start_mode,
                      SwitchAlternating&& switch_alternating) {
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

  const float screen = static_cast<float>(screen_w);
  if (w > screen && start_mode == 'A')
    switch_alternating();

  if (w < screen) {
    // From the size that fills the screen width up to twice that.
    const float r = w > 0 ? screen / w : 0.0f;  // an empty picture leaves r at 0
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
  const float r = w / screen;
  if (tk::round_i16(100.0f / r, v))
    bar.setMin(v);
  bar.setValue(100);
  return false;
}

}  // namespace viewer
