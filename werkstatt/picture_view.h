// The picture with its hotspot markers: fitted at first, zoomed with the
// wheel, panned with the right or middle button or the scroll bars. A left
// click on the picture asks for a hotspot there; a marker can be dragged.
// The picture is drawn in the screen's own (device) pixels, the markers in
// Qt's logical pixels as the viewers draw them.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>

#include <array>
#include <functional>
#include <vector>

#include "form_support.h"
#include "show_model.h"

class QPainter;

namespace werkstatt {

class PictureView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit PictureView(QWidget* parent = nullptr);

  // A picture of `size` pixels, fitted: its pixels (null while they are
  // still decoding) and a smaller copy (drawn while it has pixels enough,
  // and always while the pixels are missing). Positions are in the
  // picture's own pixels whatever is drawn. An empty size: no picture.
  void set_picture(QSize size, const QImage& image, const QImage& preview);
  // The same picture's pixels arrive: drawn from now on, the zoom and the
  // position stay.
  void set_pixels(const QImage& image, const QImage& preview);
  // Markers drawn as the viewer of `kind` draws them.
  void set_kind(Kind kind);
  // Marker i at picture point `p` with its text as its tool tip, or hidden.
  void set_marker(int i, bool shown, QPointF p, const QString& text = {});
  void set_selected(int i);
  // Parts of the picture outlined lightly with their names (what screens
  // show at the start); an outline around the whole picture is not drawn.
  struct Outline {
    QRect part;  // picture pixels
    QString name;
  };
  void set_outlines(std::vector<Outline> outlines);
  const std::vector<Outline>& outlines() const { return outlines_; }

  // Screen (device) pixels per picture pixel: at 1 a picture pixel is a
  // pixel of the screen, whatever the desktop's scale.
  double zoom() const { return zoom_; }
  bool fitted() const { return fit_; }
  void fit();
  void actual_size();  // zoom 1, around the view's centre
  void zoom_by(int steps);        // around the view's centre
  void zoom_by(int steps, QPointF at);
  // A point of the view (Qt's logical pixels) and a point of the picture.
  QPointF to_picture(QPointF view_pos) const;
  QPointF to_view(QPointF picture_pos) const;
  // Where on the picture the screen pixel under a point of the view shows:
  // the centre of that pixel, in picture pixels.
  QPointF pixel_at(QPointF view_pos) const;
  tk::Label* marker(int i) const { return markers_[static_cast<size_t>(i)]; }

 signals:
  void clicked(QPointF picture_point);
  void markerMoved(int i, QPointF picture_point);  // at the end of a drag
  void markerPressed(int i);
  void markerMenu(int i, QPoint global);  // a right click on it
  // An arrow key with a marker chosen: the marker is to move by `step`
  // picture pixels (Shift: ten).
  void arrowStep(QPoint step);
  // The end of a run of arrow keys: another key, a click, the focus gone.
  void arrowsEnded();
  void zoomChanged(double zoom);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void set_zoom(double zoom, QPointF anchor_view);
  void update_scroll_range();
  double ratio() const;
  QSize view_px() const;   // the view's size in device pixels
  QPointF device_offset() const;
  QPointF origin() const;  // the picture's top left, device pixels of the view
  void place_markers();
  void draw_outlines(QPainter& p, QPointF origin);
  void build_markers();

  QSize size_;
  QImage image_, preview_;
  Kind kind_ = Kind::Wide;
  double zoom_ = 1.0;
  bool fit_ = true;
  std::array<tk::Label*, kSlots> markers_{};
  std::array<QPointF, kSlots> points_{};
  std::array<bool, kSlots> shown_{};
  std::array<QString, kSlots> texts_{};
  int selected_ = -1;
  std::vector<Outline> outlines_;
  // Panning with the right or middle button, or dragging a marker.
  bool panning_ = false;
  QPointF pan_last_;
  int dragging_ = -1;
  QPointF drag_offset_;  // press point within the marker
  QPointF drag_start_;   // global press point
};

}  // namespace werkstatt
