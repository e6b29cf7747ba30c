// The control layer: Qt widgets with the behaviours the viewer forms rely on.
//
// - Every control keeps Left/Top/Width/Height as 32-bit floats and sits at
//   the rounded pixel position; what the form writes it reads back unchanged.
// - Events are plain callbacks (onClick, onChange, onMouseDown, ...), run
//   synchronously. Setting a button's value to true runs its click at once.
// - Scroll bars refuse values outside their range (see RangeModel).
// - Timers tick only while enabled with an interval above 0.
// - Labels show plain text only.
// - A picture box can count in device pixels (the screen's own pixels):
//   its place, its size, its drawing and its mouse positions are then in
//   device pixels, so that its picture shows pixel for pixel at any device
//   pixel ratio. Everything else works in Qt's logical pixels.
#pragma once

#include <QColor>
#include <QCursor>
#include <QPainter>
#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

#include "range_model.h"

namespace tk {

// Designer units: 15 twips per pixel.
inline constexpr float kTwipsPerPixel = 15.0f;
inline constexpr float twips(int t) { return static_cast<float>(t) / kTwipsPerPixel; }

// Nearest integer, ties to even; NaN gives 0, huge values are clamped.
int round_i32(double v);
// The same into 16 bits; false when the value does not fit.
bool round_i16(double v, int& out);

// Device pixels per logical pixel of `w`'s screen (1, 1.25, 1.5, 2, ...).
double ratio(const QWidget* w);
// A length in logical pixels as whole device pixels (nearest, halves up).
int to_device(double logical, double ratio);
// A device-pixel value held to sixteenths of a pixel: sums and differences
// of such values stay exact in a float for any place a picture can have, so
// that two copies one width apart are drawn exactly one width apart.
float snap(double device);
// The whole device pixel a place in device pixels is drawn at (nearest,
// halves up: the same for two places a whole number of pixels apart).
int device_px(double device);

// Mouse buttons as the forms see them: 1 left, 2 right, 4 middle, summed.
int button_code(Qt::MouseButtons buttons);

struct MouseArgs {
  int button = 0;  // buttons held (move) or the button that changed (down/up)
  int shift = 0;
  float x = 0;
  float y = 0;
};
using MouseHandler = std::function<void(const MouseArgs&)>;

// Fonts standing in for the designer's fonts.
QFont small_font();        // "Small Fonts" 6.75 pt
QFont sans_font(bool bold);  // "MS Sans Serif" 8.25 pt
QFont symbol_font();       // caption glyphs of the symbol fonts

// Tool tip text shown verbatim (never as markup).
void set_tooltip(QWidget* w, const QString& text);

// Every placed control can lay itself out again from its float geometry
// (a picture box in device pixels does that to the controls on it when it
// moves).
class Syncable {
 public:
  virtual ~Syncable() = default;
  virtual void sync() = 0;
};

// Where a control placed at (l, t) goes inside `parent`, in the parent's
// logical pixels. On a picture box that counts in device pixels, (l, t) are
// device pixels of that box and the control goes to the nearest logical pixel.
QPoint control_place(const QWidget* parent, float l, float t);

// Float geometry on top of any widget class.
template <class Base>
class Placed : public Base, public Syncable {
 public:
  using Base::Base;

  float Left() const { return l_; }
  float Top() const { return t_; }
  float Width() const { return w_; }
  float Height() const { return h_; }
  void setLeft(float v) { l_ = v; sync(); }
  void setTop(float v) { t_ = v; sync(); }
  void setWidth(float v) { w_ = v; sync(); }
  void setHeight(float v) { h_ = v; sync(); }
  void Move(float l, float t) { l_ = l; t_ = t; sync(); }
  void place(float l, float t, float w, float h) { l_ = l; t_ = t; w_ = w; h_ = h; sync(); }
  // Design position and size in twips.
  void design(int l, int t, int w, int h) { place(twips(l), twips(t), twips(w), twips(h)); }

 protected:
  // The widget sits at the rounded place, kept within what a widget can
  // hold: far beyond any view, and never near the integer limits that
  // the widget's edges (left + width) would overflow.
  void sync() override {
    const QPoint at = control_place(this->parentWidget(), l_, t_);
    this->setGeometry(at.x(), at.y(), clamp_px(w_, 0), clamp_px(h_, 0));
  }

 public:
  static int clamp_px(double v, int lowest) {
    const int i = round_i32(v);
    return i < lowest ? lowest : i > kMaxPx ? kMaxPx : i;
  }
  static constexpr int kMaxPx = QWIDGETSIZE_MAX;

 protected:
  float l_ = 0, t_ = 0, w_ = 0, h_ = 0;
};

// Picture box: background colour, an optional picture drawn at the top left,
// auto-size to the picture, text printed into it that survives repaints,
// mouse events in its own pixels (it keeps them while a button is held).
//
// In device pixels (setDevicePixels), Left/Top/Width/Height are device
// pixels, Left/Top counted from the parent box's device origin when the
// parent is such a box too, else from the parent's top left; the picture is
// drawn pixel for pixel at the whole device pixel of its place, never
// scaled. The widget itself covers that device rectangle (rounded out to
// logical pixels); a box inside another one draws nothing outside its device
// rectangle, so two boxes side by side meet exactly.
class PictureBox : public Placed<QWidget> {
 public:
  explicit PictureBox(QWidget* parent);

  void setDevicePixels(bool on);
  bool devicePixels() const { return device_; }
  // The box's top left in device pixels of its window.
  QPoint deviceOrigin() const;
  // The box's rectangle in device pixels of its window.
  QRect deviceRect() const;

  void setBackColor(const QColor& c);
  void setForeColor(const QColor& c) { fore_ = c; }
  void setAutoSize(bool on) { auto_size_ = on; }
  void setPicture(const QPixmap& pm);
  // Only a part of a picture, while the rest is still being made: `part`
  // at `at` in a picture of `size` (the box's size with auto size), the
  // back colour elsewhere. setPicture ends it.
  void setPart(const QPixmap& part, QPoint at, QSize size);
  bool showsPart() const { return part_; }
  // The picture, or the part while only a part is shown.
  const QPixmap& Picture() const { return picture_; }
  // The drawable height (no border): the height itself.
  float ScaleHeight() const { return h_; }
  // Prints text at (x, y) in pixels with the fore colour; kept until cleared.
  void print(float x, float y, const QString& text);

  MouseHandler onMouseDown, onMouseMove, onMouseUp;

  void sync() override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  struct Printed {
    QPointF at;
    QString text;
    QColor color;
  };
  void paint_device(QPainter& p, const QRect& dirty);
  MouseArgs args(const QMouseEvent* e, Qt::MouseButtons buttons) const;

  QColor back_ = Qt::black;
  QColor fore_ = Qt::black;
  QRect pictureRect() const;  // where picture_ lies in the box
  QPixmap picture_;
  QPoint picture_at_;
  bool part_ = false;
  bool auto_size_ = false;
  bool device_ = false;
  QPoint synced_origin_;  // the device origin the controls on it were placed for
  std::vector<Printed> printed_;
};

// Label: plain text, optional auto-size (to the text, or to the wrapped text
// at a fixed width when word wrap is on), transparent unless given a back colour.
class Label : public Placed<QLabel> {
 public:
  explicit Label(QWidget* parent, const QString& caption = {});

  void setCaption(const QString& text);
  QString Caption() const { return text(); }
  void setAutoSize(bool on);
  void setWordWrap(bool on);
  void setForeColor(const QColor& c);
  void setBackColor(const QColor& c);  // opaque from then on

  // A word-wrapping, auto-sizing label: wrapped to `width`, as tall as its
  // text, but no taller than `most` (0: no limit). A text taller than that
  // scrolls: the wheel over the label moves it.
  void wrapTo(float width, float most = 0);
  bool scrolls() const { return text_height_ > 0; }
  // The text's top, pixels above the label's top edge while it scrolls.
  int scrolled() const { return scrolled_; }

  std::function<void(const MouseArgs&)> onMouseMove;
  std::function<void()> onDblClick;

 protected:
  // A label keeps its mouse events: nothing reaches the control beneath it.
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  void fit();
  void scroll_to(int top);
  bool auto_size_ = false;
  float most_ = 0;
  int text_height_ = 0;  // the whole text's height while it scrolls, else 0
  int scrolled_ = 0;
};

// Shape: a rectangle, outline or filled; never takes mouse input.
class Shape : public Placed<QWidget> {
 public:
  explicit Shape(QWidget* parent);
  void setBorder(const QColor& c, int width);
  void setFill(const QColor& c);  // opaque fill; none by default

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QColor border_ = Qt::black;
  int border_width_ = 1;
  QColor fill_;
  bool filled_ = false;
};

// Command button in the graphical style: caption or small picture on a
// coloured face. setValue(true) runs the click handler at once.
class Button : public Placed<QPushButton> {
 public:
  explicit Button(QWidget* parent, const QString& caption = {});
  void setBackColor(const QColor& c);
  void setCaption(const QString& text) { setText(text); }
  QString Caption() const { return text(); }
  void setValue(bool v);
  // A filled square of `side` logical pixels in the middle of the face,
  // drawn at the screen's resolution.
  void setSquare(const QColor& c, int side);

  std::function<void()> onClick;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QColor square_;
  int square_side_ = 0;
};

// Option buttons of one control array: selecting one clears the others and
// runs the array's click handler with its index, whether from a click or
// from code.
class OptionGroup;
class OptionButton : public Placed<QPushButton> {
 public:
  OptionButton(QWidget* parent, OptionGroup* group, int index, const QString& caption);
  void setBackColor(const QColor& c);
  bool Value() const { return isChecked(); }
  void setValue(bool v);

 private:
  OptionGroup* group_;
  int index_;
};

class OptionGroup {
 public:
  std::function<void(int index)> onClick;
  void select(int index);
  OptionButton* operator[](int index) const { return buttons_.at(static_cast<size_t>(index)); }
  void add(OptionButton* b) { buttons_.push_back(b); }

 private:
  std::vector<OptionButton*> buttons_;
};

// Scroll bar with the refusal rules of RangeModel. onChange runs on every
// change of the value, from the user or from code; onScroll while the thumb
// is dragged (the value itself changes when it is released).
class ScrollBar : public Placed<QScrollBar> {
 public:
  ScrollBar(QWidget* parent, Qt::Orientation o, int min, int max, int large_change, int value);

  int Min() const { return model_.Min(); }
  int Max() const { return model_.Max(); }
  // While the thumb is dragged, the thumb's place.
  int Value() const { return isSliderDown() ? sliderPosition() : model_.Value(); }
  // Each returns false when the assignment was refused.
  bool setMin(long long v) { return apply(model_.setMin(v)); }
  bool setMax(long long v) { return apply(model_.setMax(v)); }
  bool setValue(long long v) { return apply(model_.setValue(v)); }

  std::function<void()> onChange;
  std::function<void()> onScroll;

 private:
  bool apply(SetResult r);
  void show_model();
  void user_value(int v);

  RangeModel model_;
  bool syncing_ = false;
};

// Timer: ticks every Interval ms while enabled and Interval > 0.
class Timer {
 public:
  explicit Timer(int interval_ms, bool enabled);
  bool Enabled() const { return enabled_; }
  int Interval() const { return interval_; }
  void setEnabled(bool on);
  void setInterval(int ms);

  std::function<void()> onTimer;

 private:
  void update();
  QTimer timer_;
  bool enabled_;
  int interval_;
};

// Lets all pending events through (paint, timers, input) once.
void yield();

// Asks the X11 window manager to leave a shown top-level window out of the
// task bar (and the pager). Does nothing on other platforms: Wayland has no
// such request, and the window keeps its task bar entry there.
void skip_taskbar(QWidget* window);

// The window that a message box or a file dialog opened now belongs to: the
// active window, else the first shown one; nullptr when none is shown. A
// box given it opens over that window on every platform; on Wayland one
// without it is a window of its own, which the compositor places anywhere.
QWidget* dialog_parent();

}  // namespace tk
