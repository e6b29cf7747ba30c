// Zoom and pan of the picture view as plain arithmetic: screen positions in
// the view's pixels, picture positions in the picture's own pixels.
#pragma once

#include <QPointF>
#include <QSize>

namespace werkstatt {

inline constexpr double kZoomStep = 1.25;  // factor of one zoom step
inline constexpr double kMaxZoom = 16.0;   // screen pixels per picture pixel

// The zoom that shows the whole `picture` inside `view`; 1 for an empty one.
double fit_zoom(QSize picture, QSize view);

// The smallest zoom offered: the fitted one, or less than 1 when the
// picture is smaller than the view.
double min_zoom(QSize picture, QSize view);

// `zoom` one step in (`steps` > 0) or out, kept between min_zoom and kMaxZoom.
double step_zoom(double zoom, int steps, QSize picture, QSize view);

// The picture's size on screen at `zoom`, in whole pixels.
QSize shown_size(QSize picture, double zoom);

// Where the picture's top left corner lies on screen: centred where the
// picture is smaller than the view, else at -scroll.
QPointF picture_origin(QSize shown, QSize view, QPointF scroll);

// Screen point -> picture point and back.
inline QPointF to_picture(QPointF screen, QPointF origin, double zoom) {
  return (screen - origin) / zoom;
}
inline QPointF to_screen(QPointF pic, QPointF origin, double zoom) { return pic * zoom + origin; }

// The scroll position that keeps picture point `anchor` under screen point
// `at` after a zoom change.
QPointF scroll_for_anchor(QPointF anchor, QPointF at, double zoom);

}  // namespace werkstatt
