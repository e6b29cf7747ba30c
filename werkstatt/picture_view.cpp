/*
 * Shows the picture being edited in a scroll area that fits or zooms it, draws outlined parts over
 * it and keeps marker labels on their picture points. Geometry runs through device pixels:
 * viewport positions are scaled by ratio() and shifted by device_offset(), then view_math converts
 * them with origin() and zoom_, and to_view runs that path backwards for the markers. Scrolling,
 * resizing and zooming all end in place_markers and a repaint, so the markers follow the picture.
 * Mouse, wheel and keys become signals rather than edits, and marker drags arrive through an event
 * filter on each marker.
 */
#include "picture_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

#include "view_math.h"

namespace werkstatt {

PictureView::PictureView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  // paintEvent fills the whole exposed area itself, so Qt's background fill is not needed.
  viewport()->setAutoFillBackground(false);
  // StrongFocus lets the arrow keys reach keyPressEvent.
  viewport()->setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  build_markers();
}

void PictureView::build_markers() {
  for (size_t i = 0; i < markers_.size(); ++i) {
    // The old marker is destroyed before its replacement, so a change of kind leaves no stale
    // labels behind.
    delete markers_[i];
    markers_[i] = form::new_marker(viewport(), static_cast<int>(i),
                                   kind_ == Kind::Tall ? form::MarkerStyle::Tall
                                                       : form::MarkerStyle::WideFirstCopy);
    markers_[i]->setCursor(Qt::SizeAllCursor);
    markers_[i]->setContextMenuPolicy(Qt::PreventContextMenu);  // the press opens ours
    tk::set_tooltip(markers_[i], texts_[i]);
    // This view filters each marker's presses, moves and releases (see eventFilter).
    markers_[i]->installEventFilter(this);
  }
  place_markers();
}

void PictureView::set_picture(QSize size, const QImage& image, const QImage& preview) {
  size_ = size;
  image_ = image;
  preview_ = preview;
  // A new picture resets zoom and scroll through fit.
  fit();
}

// Unlike set_picture, this leaves size, zoom and scroll alone and only repaints.
void PictureView::set_pixels(const QImage& image, const QImage& preview) {
  image_ = image;
  preview_ = preview;
  viewport()->update();
}

void PictureView::set_kind(Kind kind) {
  if (kind == kind_)
    return;
  kind_ = kind;
  // New markers have lost their frame, so the selection is applied again below.
  build_markers();
  set_selected(selected_);
}

void PictureView::set_marker(int i, bool shown, QPointF p, const QString& text) {
  // i indexes the marker arrays unchecked, so it must be a valid marker number. The tooltip is
  // reset only when the text changed.
  const auto k = static_cast<size_t>(i);
  shown_[k] = shown;
  points_[k] = p;
  if (texts_[k] != text) {
    texts_[k] = text;
    tk::set_tooltip(markers_[k], text);
  }
  place_markers();
}

void PictureView::set_selected(int i) {
  // An i of -1 or out of range frames no marker.
  selected_ = i;
  for (size_t k = 0; k < markers_.size(); ++k) {
    // The selected marker framed, the others as the viewers draw them.
    markers_[k]->setFrameStyle(static_cast<int>(k) == i ? QFrame::Box : QFrame::NoFrame);
    markers_[k]->setLineWidth(1);
  }
}

double PictureView::ratio() const { return tk::ratio(viewport()); }

// The viewport's size in device pixels.
QSize PictureView::view_px() const {
  const double r = ratio();
  return {tk::to_device(viewport()->width(), r), tk::to_device(viewport()->height(), r)};
}

QPointF PictureView::origin() const {
  // On a whole device pixel, so that at 100 % a picture pixel is a screen pixel.
  const QPointF o = picture_origin(shown_size(size_, zoom_), view_px(),
                                   QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()));
  return {std::floor(o.x()), std::floor(o.y())};
}

QPointF PictureView::device_offset() const {
  // The view's place in the window, in device pixels, is drawn from the
  // nearest whole one (a fraction off at some ratios).
  const QPointF at = QPointF(viewport()->mapTo(window(), QPoint())) * ratio();
  // Example: a view at 10.4 device pixels gives floor(10.9) - 10.4 = -0.4. The offset always lies
  // between -0.5 and 0.5.
  return {std::floor(at.x() + 0.5) - at.x(), std::floor(at.y() + 0.5) - at.y()};
}

QPointF PictureView::to_picture(QPointF v) const {
  return werkstatt::to_picture(v * ratio() - device_offset(), origin(), zoom_);
}
// Unlike to_picture, this snaps to the centre of the device pixel under v, for example d = (12.7,
// 3.2) becomes (12.5, 3.5). Any point inside a pixel therefore maps to the same picture point.
QPointF PictureView::pixel_at(QPointF v) const {
  const QPointF d = v * ratio() - device_offset();
  return werkstatt::to_picture(QPointF(std::floor(d.x()) + 0.5, std::floor(d.y()) + 0.5), origin(),
                               zoom_);
}

// The inverse of to_picture: picture point to logical viewport position.
QPointF PictureView::to_view(QPointF p) const {
  return (to_screen(p, origin(), zoom_) + device_offset()) / ratio();
}

void PictureView::place_markers() {
  for (size_t i = 0; i < markers_.size(); ++i) {
    tk::Label* m = markers_[i];
    // With no picture, every marker is hidden whatever its shown flag says.
    if (!shown_[i] || size_.isEmpty()) {
      m->hide();
      continue;
    }
    // The marker's top left corner on its point, as in the viewers: at the
    // nearest of the window's own pixels.
    const QPointF v = to_view(points_[i]);
    m->move(int(std::floor(v.x() + 0.5)), int(std::floor(v.y() + 0.5)));
    m->show();
    m->raise();
  }
}

void PictureView::update_scroll_range() {
  const QSize shown = shown_size(size_, zoom_);
  const QSize view = view_px();
  // The range is the shown size minus the view, 0 when the picture fits. Example: 3000 shown and
  // 800 in view give a range of 0 to 2200, a page step of 800 and a single step of 40.
  horizontalScrollBar()->setRange(0, std::max(0, shown.width() - view.width()));
  verticalScrollBar()->setRange(0, std::max(0, shown.height() - view.height()));
  horizontalScrollBar()->setPageStep(view.width());
  verticalScrollBar()->setPageStep(view.height());
  horizontalScrollBar()->setSingleStep(std::max(1, view.width() / 20));
  verticalScrollBar()->setSingleStep(std::max(1, view.height() / 20));
}

void PictureView::fit() {
  // fit_ stays set until set_zoom, so later resizes fit the picture again.
  fit_ = true;
  zoom_ = fit_zoom(size_, view_px());
  update_scroll_range();
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
  place_markers();
  viewport()->update();
  emit zoomChanged(zoom_);
}

void PictureView::set_zoom(double zoom, QPointF at) {
  if (size_.isEmpty())
    return;
  // The anchor is taken at the old zoom, so the picture point under `at` stays under it
  // afterwards.
  const QPointF anchor = to_picture(at);
  fit_ = false;
  zoom_ = zoom;
  // The range is updated before the values are set, so the new scroll positions are not clamped to
  // the old range.
  update_scroll_range();
  const QPointF scroll = scroll_for_anchor(anchor, at * ratio() - device_offset(), zoom_);
  horizontalScrollBar()->setValue(int(std::lround(scroll.x())));
  verticalScrollBar()->setValue(int(std::lround(scroll.y())));
  place_markers();
  viewport()->update();
  emit zoomChanged(zoom_);
}

void PictureView::zoom_by(int steps) {
  zoom_by(steps, QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
}

void PictureView::zoom_by(int steps, QPointF at) {
  // step_zoom gets size and view, so the next zoom level may depend on them.
  set_zoom(step_zoom(zoom_, steps, size_, view_px()), at);
}

void PictureView::actual_size() {
  set_zoom(1.0, QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
}

void PictureView::paintEvent(QPaintEvent* e) {
  QPainter p(viewport());
  // Exposed area outside the picture stays dark grey.
  p.fillRect(e->rect(), QColor(0x30, 0x30, 0x30));
  if (image_.isNull() && preview_.isNull())
    return;
  // Drawn in device pixels: one unit is one screen pixel.
  const double r = ratio();
  const QPointF off = device_offset();
  // Painter units become device pixels, shifted by device_offset so that drawing lands on whole
  // screen pixels.
  p.setWorldTransform(QTransform(1 / r, 0, 0, 1 / r, off.x() / r, off.y() / r));
  // The exposed rectangle is converted into the same device-pixel units as the picture.
  const QRectF dirty = QTransform(r, 0, 0, r, -off.x(), -off.y()).mapRect(QRectF(e->rect()));
  const QPointF o = origin();
  const QSizeF shown = QSizeF(size_) * zoom_;
  const QRectF target(o, shown);
  // Only what is exposed, from the smaller copy while it has pixels enough.
  const QRectF visible = target.intersected(QRectF(dirty.toAlignedRect()));
  if (visible.isEmpty())
    return;
  // The preview is used while it has at least as many pixels as are shown. Example: a picture 4000
  // wide with a preview 1000 wide uses the preview up to a zoom of 0.25. It is also used when the
  // full image is null.
  const bool use_preview =
      !preview_.isNull() &&
      (image_.isNull() || zoom_ <= preview_.width() / double(size_.width()) + 1e-9);
  const QImage& src = use_preview ? preview_ : image_;
  // Scale from shown pixels to source pixels, so only the visible part of the source is read.
  const double sx = src.width() / shown.width(), sy = src.height() / shown.height();
  const QRectF source((visible.x() - o.x()) * sx, (visible.y() - o.y()) * sy, visible.width() * sx,
                      visible.height() * sy);
  // Smoothing is used only below 2x, so higher zooms show sharp pixels.
  p.setRenderHint(QPainter::SmoothPixmapTransform, zoom_ < 2.0);
  p.drawImage(visible, src, source);
  draw_outlines(p, o);
}

void PictureView::set_outlines(std::vector<Outline> outlines) {
  outlines_ = std::move(outlines);
  viewport()->update();
}

// In device pixels, as the picture: a light dashed line and the name
// inside its top left corner, in Qt's logical size.
void PictureView::draw_outlines(QPainter& p, QPointF o) {
  const double r = ratio();
  QFont font = p.font();
  // The painter works in device pixels, so the font is scaled by the ratio to keep its logical
  // size.
  font.setPointSizeF(font.pointSizeF() * r);
  p.setFont(font);
  for (const Outline& line : outlines_) {
    // Empty parts and parts covering the whole picture get no outline.
    if (line.part.isEmpty() || line.part == QRect(QPoint(0, 0), size_))
      continue;
    const QRectF at(o + QPointF(line.part.topLeft()) * zoom_, QSizeF(line.part.size()) * zoom_);
    QPen pen(QColor(255, 255, 255, 190), std::max(1.0, r), Qt::DashLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Shrinking by the pen width keeps the dashed line inside the part.
    p.drawRect(at.adjusted(0, 0, -pen.widthF(), -pen.widthF()));
    const QRectF label = at.adjusted(4 * r, 2 * r, 0, 0);
    p.setPen(QColor(0, 0, 0, 160));
    // A dark copy one logical pixel down and right gives the light name a shadow.
    p.drawText(label.translated(r, r), Qt::AlignLeft | Qt::AlignTop, line.name);
    p.setPen(QColor(255, 255, 255, 220));
    p.drawText(label, Qt::AlignLeft | Qt::AlignTop, line.name);
  }
}

void PictureView::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  // Fit mode fits the picture again; a chosen zoom keeps its scroll position and only the ranges
  // change.
  if (fit_)
    fit();
  else {
    update_scroll_range();
    place_markers();
  }
}

// The shift is not used: origin() reads the scroll bars directly.
void PictureView::scrollContentsBy(int, int) {
  place_markers();
  viewport()->update();
}

void PictureView::wheelEvent(QWheelEvent* e) {
  // A notch is 120. Each event is divided on its own, so smaller deltas such as 60 give 0 and zoom
  // nothing. The event is accepted either way, so the wheel never scrolls.
  const int steps = e->angleDelta().y() / 120;
  if (steps != 0)
    zoom_by(steps, e->position());
  e->accept();
}

void PictureView::keyPressEvent(QKeyEvent* e) {
  QPoint step;
  switch (e->key()) {
    case Qt::Key_Left: step = {-1, 0}; break;
    case Qt::Key_Right: step = {1, 0}; break;
    case Qt::Key_Up: step = {0, -1}; break;
    case Qt::Key_Down: step = {0, 1}; break;
    // Modifier keys pass through without ending a run of arrow steps, so pressing Shift during one
    // does not break it.
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
      QAbstractScrollArea::keyPressEvent(e);
      return;
    default:
      // Any other key ends the run of arrow steps.
      emit arrowsEnded();
      QAbstractScrollArea::keyPressEvent(e);
      return;
  }
  // Without a shown, selected marker, the arrows scroll the view. selected_ must be -1 or a valid
  // index.
  if (selected_ < 0 || !shown_[static_cast<size_t>(selected_)]) {
    QAbstractScrollArea::keyPressEvent(e);  // the view scrolls
    return;
  }
  constexpr int kShiftStep = 10;  // picture pixels with Shift held
  // The step is in picture pixels; with Shift held, (1, 0) becomes (10, 0).
  emit arrowStep(e->modifiers() & Qt::ShiftModifier ? step * kShiftStep : step);
  e->accept();
}

void PictureView::focusOutEvent(QFocusEvent* e) {
  emit arrowsEnded();
  QAbstractScrollArea::focusOutEvent(e);
}

void PictureView::mousePressEvent(QMouseEvent* e) {
  emit arrowsEnded();
  // Right and middle buttons pan the view, while a right press on a marker opens its menu (see
  // eventFilter).
  if (e->button() == Qt::RightButton || e->button() == Qt::MiddleButton) {
    panning_ = true;
    pan_last_ = e->position();
    viewport()->setCursor(Qt::ClosedHandCursor);
    return;
  }
  if (e->button() != Qt::LeftButton || size_.isEmpty())
    return;
  const QPointF p = pixel_at(e->position());
  // A left click counts only on the picture itself; clicks on the grey around it emit nothing.
  if (p.x() >= 0 && p.y() >= 0 && p.x() < size_.width() && p.y() < size_.height())
    emit clicked(p);
}

void PictureView::mouseMoveEvent(QMouseEvent* e) {
  if (!panning_)
    return;
  // Whole screen pixels; the rest of a move counts with the next one.
  const double r = ratio();
  // Example at ratio 1.5: a move of 1 gives 1.5, rounded to 2 device pixels. pan_last_ advances by
  // only 2 / 1.5, so the remainder counts with the next move. Scrolling against the move drags the
  // picture with the mouse.
  const QPointF d = (e->position() - pan_last_) * r;
  const long dx = std::lround(d.x()), dy = std::lround(d.y());
  pan_last_ += QPointF(double(dx), double(dy)) / r;
  horizontalScrollBar()->setValue(horizontalScrollBar()->value() - int(dx));
  verticalScrollBar()->setValue(verticalScrollBar()->value() - int(dy));
}

void PictureView::mouseReleaseEvent(QMouseEvent*) {
  if (panning_) {
    panning_ = false;
    viewport()->unsetCursor();
  }
}

bool PictureView::eventFilter(QObject* watched, QEvent* e) {
  int i = -1;
  for (size_t k = 0; k < markers_.size(); ++k)
    if (markers_[k] == watched)
      i = static_cast<int>(k);
  // Events of anything other than a marker go to the base class.
  if (i < 0)
    return QAbstractScrollArea::eventFilter(watched, e);
  auto* m = markers_[static_cast<size_t>(i)];
  switch (e->type()) {
    case QEvent::MouseButtonPress: {
      auto* me = static_cast<QMouseEvent*>(e);
      emit arrowsEnded();
      if (me->button() == Qt::RightButton) {
        emit markerMenu(i, me->globalPosition().toPoint());
        return true;
      }
      // Other buttons pass on without starting a drag.
      if (me->button() != Qt::LeftButton)
        return false;
      dragging_ = i;
      // Position inside the marker, so the marker keeps its offset to the mouse while dragged.
      drag_offset_ = me->position();
      drag_start_ = me->globalPosition();
      emit markerPressed(i);
      return true;
    }
    case QEvent::MouseMove: {
      if (dragging_ != i)
        return false;
      const QPointF v =
          viewport()->mapFromGlobal(static_cast<QMouseEvent*>(e)->globalPosition()) - drag_offset_;
      // During the drag only the label moves; no signal goes out until release.
      m->move(v.toPoint());
      return true;
    }
    case QEvent::MouseButtonRelease: {
      if (dragging_ != i)
        return false;
      dragging_ = -1;
      const QPointF v =
          viewport()->mapFromGlobal(static_cast<QMouseEvent*>(e)->globalPosition()) - drag_offset_;
      // The point is the marker's top left corner: the pixel under it.
      const QPointF p = pixel_at(v);
      const QPointF moved = static_cast<QMouseEvent*>(e)->globalPosition() - drag_start_;
      // A move of under 2 screen pixels counts as a click and leaves the point where it was.
      if (moved.manhattanLength() >= 2)
        emit markerMoved(i, p);
      // The marker goes back to its stored point, which stays the old one unless a receiver of
      // markerMoved changed it.
      place_markers();
      return true;
    }
    default:
      return false;
  }
}

}  // namespace werkstatt
