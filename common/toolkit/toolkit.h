// The control layer: Qt widgets with the behaviours the viewer forms rely on.
//
// - Every control keeps Left/Top/Width/Height as 32-bit floats and sits at
//   the rounded pixel position; what the form writes it reads back unchanged.
// - Events are plain callbacks (onClick, onChange, onMouseDown, ...), run
//   synchronously. Setting a button's value to true runs its click at once.
// - Scroll bars refuse values outside their range (see RangeModel).
// - Timers tick only while enabled with an interval above 0.
// - Labels show plain text only.
#pragma once

#include <QColor>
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

// Float geometry on top of any widget class.
template <class Base>
class Placed : public Base {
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
  void sync() {
    this->setGeometry(clamp_px(l_, -kMaxPx), clamp_px(t_, -kMaxPx), clamp_px(w_, 0),
                      clamp_px(h_, 0));
  }
  static int clamp_px(float v, int lowest) {
    const int i = round_i32(v);
    return i < lowest ? lowest : i > kMaxPx ? kMaxPx : i;
  }
  static constexpr int kMaxPx = QWIDGETSIZE_MAX;
  float l_ = 0, t_ = 0, w_ = 0, h_ = 0;
};

// Picture box: background colour, an optional picture drawn at the top left,
// auto-size to the picture, text printed into it that survives repaints,
// mouse events in its own pixels (it keeps them while a button is held).
class PictureBox : public Placed<QWidget> {
 public:
  explicit PictureBox(QWidget* parent);

  void setBackColor(const QColor& c);
  void setForeColor(const QColor& c) { fore_ = c; }
  void setAutoSize(bool on) { auto_size_ = on; }
  void setPicture(const QPixmap& pm);
  const QPixmap& Picture() const { return picture_; }
  // The drawable height (no border): the height itself.
  float ScaleHeight() const { return h_; }
  // Prints text at (x, y) in pixels with the fore colour; kept until cleared.
  void print(float x, float y, const QString& text);

  MouseHandler onMouseDown, onMouseMove, onMouseUp;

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
  QColor back_ = Qt::black;
  QColor fore_ = Qt::black;
  QPixmap picture_;
  bool auto_size_ = false;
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

  std::function<void(const MouseArgs&)> onMouseMove;
  std::function<void()> onDblClick;

 protected:
  // A label keeps its mouse events: nothing reaches the control beneath it.
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  void fit();
  bool auto_size_ = false;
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

  std::function<void()> onClick;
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
// task bar (and the pager). Does nothing on other platforms.
void skip_taskbar(QWidget* window);

}  // namespace tk
