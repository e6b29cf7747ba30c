/*
 * Carries out the zoom arithmetic. fit_zoom and min_zoom bound the zoom, step_zoom multiplies it
 * by powers of kZoomStep, and the origin and anchor functions tie scroll positions to screen
 * points.
 */
#include "view_math.h"

#include <algorithm>
#include <cmath>

namespace werkstatt {

double fit_zoom(QSize picture, QSize view) {
  if (picture.isEmpty() || view.isEmpty())
    return 1.0;
  // For example, a 2000×1000 picture in an 800×600 view gives min(0.4, 0.6) = 0.4.
  return std::min(view.width() / double(picture.width()), view.height() / double(picture.height()));
}

double min_zoom(QSize picture, QSize view) { return std::min(1.0, fit_zoom(picture, view)); }

double step_zoom(double zoom, int steps, QSize picture, QSize view) {
  const double z = zoom * std::pow(kZoomStep, steps);
  // A zoom already outside the range is never pushed further than itself: at 20, a step in stays
  // at 20.
  const double low = std::min(min_zoom(picture, view), zoom);
  return std::clamp(z, low, std::max(kMaxZoom, zoom));
}

QSize shown_size(QSize picture, double zoom) {
  return {std::max(1, int(std::lround(picture.width() * zoom))),
          std::max(1, int(std::lround(picture.height() * zoom)))};
}

QPointF picture_origin(QSize shown, QSize view, QPointF scroll) {
  const auto axis = [](int s, int v, double sc) { return s < v ? (v - s) / 2.0 : -sc; };
  return {axis(shown.width(), view.width(), scroll.x()), axis(shown.height(), view.height(), scroll.y())};
}

QPointF scroll_for_anchor(QPointF anchor, QPointF at, double zoom) { return anchor * zoom - at; }

}  // namespace werkstatt
