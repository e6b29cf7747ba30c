/*
 * Rounding helpers, fonts, tooltips and a set of Qt widgets (PictureBox, Label, Shape, buttons,
 * ScrollBar, Timer) that report mouse, click and value events through optional callbacks. A
 * PictureBox can work in device pixels: its origin is the parent box's device origin plus its own
 * l_ and t_, and sync() covers that rectangle with a widget rounded out to logical pixels, then
 * re-syncs its Syncable children when the origin moved. control_place() maps a point in a device
 * box's pixels to logical pixels for a child widget. ScrollBar keeps its value in a RangeModel and
 * copies it into the Qt bar, ignoring its own signals meanwhile. skip_taskbar() marks a window
 * through X11.
 */
#include "toolkit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QTransform>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace tk {

// NaN gives 0 and values at or past the int limits saturate; the rest round in the current
// rounding mode, by default halves to even, so 2.5 gives 2.
int round_i32(double v) {
  if (std::isnan(v))
    return 0;
  constexpr double lo = std::numeric_limits<int>::min();
  constexpr double hi = std::numeric_limits<int>::max();
  if (v <= lo)
    return std::numeric_limits<int>::min();
  if (v >= hi)
    return std::numeric_limits<int>::max();
  return static_cast<int>(std::nearbyint(v));
}

// Fails, leaving `out` untouched, for non-finite values or when the rounded value leaves
// -32768..32767: 32767.4 gives 32767, 32767.6 rounds to 32768 and fails.
bool round_i16(double v, int& out) {
  if (!std::isfinite(v))
    return false;
  const double r = std::nearbyint(v);
  if (r < INT16_MIN || r > INT16_MAX)
    return false;
  out = static_cast<int>(r);
  return true;
}

// A null widget, or a ratio that is not positive and finite, counts as 1.
double ratio(const QWidget* w) {
  const double r = w ? w->devicePixelRatioF() : 1.0;
  return r > 0 && std::isfinite(r) ? r : 1.0;
}

// Halves round up here: logical 3 at ratio 1.5 is 4.5 and gives 5, where round_i32 alone would
// give 4.
int to_device(double logical, double r) { return round_i32(std::floor(logical * r + 0.5)); }

// To sixteenths of a pixel: 10.03 becomes 160.48, then 160, then 10.0. The clamp keeps the float
// cast finite.
float snap(double device) {
  if (!std::isfinite(device))
    return 0;
  constexpr double most = 1e30;  // well inside a float
  return static_cast<float>(std::nearbyint(std::clamp(device, -most, most) * 16.0) / 16.0);
}

// Halves round up: 2.5 gives 3, -2.5 gives -2.
int device_px(double device) { return round_i32(std::floor(device + 0.5)); }

// Bits 1 for left, 2 for right, 4 for middle; other buttons add nothing.
int button_code(Qt::MouseButtons b) {
  int code = 0;
  if (b & Qt::LeftButton)
    code |= 1;
  if (b & Qt::RightButton)
    code |= 2;
  if (b & Qt::MiddleButton)
    code |= 4;
  return code;
}

QFont small_font() {
  QFont f(QStringLiteral("DejaVu Sans Condensed"));
  f.setPixelSize(8);
  return f;
}

QFont sans_font(bool bold) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(11);
  f.setBold(bold);
  return f;
}

QFont symbol_font() {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(12);
  return f;
}

// The escaped text goes in a paragraph with white-space:pre, so tags show as written and line
// breaks and runs of spaces stay.
void set_tooltip(QWidget* w, const QString& text) {
  // Qt guesses markup from the text; force plain text when it might guess so.
  if (Qt::mightBeRichText(text))
    w->setToolTip(QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
                  QStringLiteral("</p>"));
  else
    w->setToolTip(text);
}

namespace {

// Bound for every clamped position (both signs) and size.
constexpr int kMaxPx = QWIDGETSIZE_MAX;

// Rounds, then clamps to lowest..kMaxPx: -kMaxPx is passed for positions, 0 for sizes.
int clamp_px(double v, int lowest) {
  const int i = round_i32(v);
  return i < lowest ? lowest : i > kMaxPx ? kMaxPx : i;
}

// Only a PictureBox with device pixels on counts; callers fall back to plain logical placement
// otherwise.
const PictureBox* device_box(const QWidget* w) {
  const auto* box = dynamic_cast<const PictureBox*>(w);
  return box && box->devicePixels() ? box : nullptr;
}

// A widget's top left in logical pixels of its window.
QPoint in_window(const QWidget* w) { return w->isWindow() ? QPoint() : w->mapTo(w->window(), QPoint()); }

// The modifier bits are 1 for Shift, 2 for Control, 4 for Alt; x and y stay in the widget's
// logical pixels.
MouseArgs mouse_args(const QMouseEvent* e, Qt::MouseButtons buttons) {
  MouseArgs a;
  a.button = button_code(buttons);
  a.shift = (e->modifiers() & Qt::ShiftModifier ? 1 : 0) |
            (e->modifiers() & Qt::ControlModifier ? 2 : 0) |
            (e->modifiers() & Qt::AltModifier ? 4 : 0);
  a.x = static_cast<float>(e->position().x());
  a.y = static_cast<float>(e->position().y());
  return a;
}

// Sets both the Window and Button roles, and auto-fill so Qt paints the colour behind the widget.
void fill_background(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, c);
  p.setColor(QPalette::Button, c);
  w->setPalette(p);
  w->setAutoFillBackground(true);
}
}  // namespace

// Without a device box, l and t are logical pixels. With one, the device point (origin plus l) is
// divided by the ratio, rounded half up and made relative to the box's place in its window: ratio
// 2, origin x 100, l 21 and box at x 40 give 121/2 = 60.5, so 61, then 21.
QPoint control_place(const QWidget* parent, float l, float t) {
  const PictureBox* box = device_box(parent);
  if (!box)
    return {clamp_px(l, -kMaxPx), clamp_px(t, -kMaxPx)};
  const double r = ratio(box);
  const QPoint origin = box->deviceOrigin();
  const QPoint at = in_window(box);
  return {clamp_px(std::floor((origin.x() + static_cast<double>(l)) / r + 0.5) - at.x(), -kMaxPx),
          clamp_px(std::floor((origin.y() + static_cast<double>(t)) / r + 0.5) - at.y(), -kMaxPx)};
}

// ---- PictureBox ----------------------------------------------------------

PictureBox::PictureBox(QWidget* parent) : Placed<QWidget>(parent) {
  // Move events arrive without a button held, so onMouseMove sees hovering.
  setMouseTracking(true);
  // Paint events cover the whole widget, so Qt skips clearing it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::setDevicePixels(bool on) {
  device_ = on;
  // A box inside another one leaves what lies outside its device rectangle
  // to the boxes beneath; a box on a plain widget fills its whole widget.
  setAttribute(Qt::WA_OpaquePaintEvent, !on || !device_box(parentWidget()));
  // The widget's geometry follows the new mode at once.
  sync();
}

// Without device pixels the origin is the window position times the ratio. With them it builds on
// the parent box's device origin, recursively, or the parent's window position in device pixels,
// then adds l_ and t_ rounded half up.
QPoint PictureBox::deviceOrigin() const {
  if (!device_)
    return (QPointF(in_window(this)) * ratio(this)).toPoint();
  const QWidget* parent = parentWidget();
  QPoint base;
  if (const PictureBox* box = device_box(parent))
    base = box->deviceOrigin();
  else if (parent)
    base = QPoint(to_device(in_window(parent).x(), ratio(this)),
                  to_device(in_window(parent).y(), ratio(this)));
  return base + QPoint(std::clamp(device_px(l_), -kMaxPx, kMaxPx),
                       std::clamp(device_px(t_), -kMaxPx, kMaxPx));
}

// In device mode the size is w_ by h_, rounded and never negative.
QRect PictureBox::deviceRect() const {
  if (!device_)
    return QRect(deviceOrigin(), (QSizeF(size()) * ratio(this)).toSize());
  return QRect(deviceOrigin(), QSize(clamp_px(w_, 0), clamp_px(h_, 0)));
}

// Example: ratio 1.5, device left 3, width 4: x0 = floor(2) = 2, x1 = ceil(7/1.5) = 5, a widget 3
// logical pixels wide. The eps keeps exact quotients such as 6/1.5 from moving a pixel through
// floating error.
void PictureBox::sync() {
  if (!device_) {
    Placed<QWidget>::sync();
    return;
  }
  // The widget covers the device rectangle, rounded out to logical pixels.
  const double r = ratio(this);
  const QRect d = deviceRect();
  const QPoint parent_at = parentWidget() ? in_window(parentWidget()) : QPoint();
  constexpr double eps = 1e-9;
  const double x0 = std::floor(d.left() / r + eps), y0 = std::floor(d.top() / r + eps);
  const double x1 = std::ceil((d.left() + static_cast<double>(d.width())) / r - eps);
  const double y1 = std::ceil((d.top() + static_cast<double>(d.height())) / r - eps);
  setGeometry(clamp_px(x0 - parent_at.x(), -kMaxPx), clamp_px(y0 - parent_at.y(), -kMaxPx),
              clamp_px(x1 - x0, 0), clamp_px(y1 - y0, 0));
  // The picture may move inside the same widget.
  update();
  // Children's device origins are built on this one, so they are only re-placed when it moved.
  if (d.topLeft() != synced_origin_) {
    synced_origin_ = d.topLeft();
    for (QObject* child : children())
      if (auto* s = dynamic_cast<Syncable*>(child))
        s->sync();
  }
}

void PictureBox::setBackColor(const QColor& c) {
  back_ = c;
  update();
}

// Placed at the box's origin at its own size; part_ is cleared afterwards, since setPart sets it.
void PictureBox::setPicture(const QPixmap& pm) {
  setPart(pm, QPoint(), pm.size());
  part_ = false;
}

// A null pixmap resets the position. With auto size the box takes `size`, which may differ from
// the pixmap's, and re-syncs.
void PictureBox::setPart(const QPixmap& part, QPoint at, QSize size) {
  picture_ = part;
  picture_at_ = part.isNull() ? QPoint() : at;
  part_ = true;
  if (auto_size_) {
    w_ = static_cast<float>(size.width());
    h_ = static_cast<float>(size.height());
    sync();
  }
  update();
}

QRect PictureBox::pictureRect() const {
  return picture_.isNull() ? QRect() : QRect(picture_at_, picture_.size());
}

// Kept in printed_ with the current fore colour and redrawn on each paint; only the logical-pixel
// path of paintEvent draws them.
void PictureBox::print(float x, float y, const QString& text) {
  printed_.push_back({QPointF(x, y), text, fore_});
  update();
}

void PictureBox::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  if (device_) {
    paint_device(p, e->rect());
    return;
  }
  const QRect area = e->rect();
  const QRect pic = pictureRect();
  const QRect drawn = area.intersected(pic);
  if (drawn != area) {
    // Only the part the picture does not cover needs the background.
    QRegion rest = QRegion(area).subtracted(drawn);
    for (const QRect& r : rest)
      p.fillRect(r, back_);
  }
  if (!drawn.isEmpty())
    p.drawPixmap(drawn, picture_, drawn.translated(-picture_at_));
  if (!printed_.empty()) {
    p.setFont(font());
    const QFontMetrics fm(font());
    for (const Printed& t : printed_) {
      p.setPen(t.color);
      // Adding the ascent makes `at` the text's top left instead of its baseline.
      p.drawText(t.at + QPointF(0, fm.ascent()), t.text);
    }
  }
}

void PictureBox::paint_device(QPainter& p, const QRect& dirty) {
  // Painting in device pixels of the box: (0, 0) is its device origin, and
  // one unit one device pixel, so the picture is copied, never scaled.
  const double r = ratio(this);
  const QPointF widget_at = QPointF(in_window(this)) * r;
  const QPointF off = QPointF(deviceOrigin()) - widget_at;  // under one pixel and more
  // Maps device pixels counted from the box's device origin onto the widget's logical pixels,
  // including the sub-pixel offset.
  p.setWorldTransform(QTransform(1 / r, 0, 0, 1 / r, off.x() / r, off.y() / r));
  // The dirty rectangle in logical pixels, turned into device pixels and widened to whole ones.
  const QRect area = QTransform(r, 0, 0, r, -off.x(), -off.y()).mapRect(QRectF(dirty)).toAlignedRect();
  const QRect mine(QPoint(), deviceRect().size());
  // A box on a plain widget paints all of its widget, one inside another
  // box only its own device rectangle.
  const QRect painted = testAttribute(Qt::WA_OpaquePaintEvent) ? area : area & mine;
  const QRect pic = pictureRect() & mine;
  QRegion rest = QRegion(painted).subtracted(pic);
  // Boxes on this one that show a picture cover their part themselves.
  const QPoint origin = deviceOrigin();
  for (QObject* child : children()) {
    const auto* box = dynamic_cast<const PictureBox*>(child);
    if (box && box->device_ && !box->isHidden() && !box->picture_.isNull()) {
      const QRect r_child = box->deviceRect();
      // The child's picture, cut to its own rectangle, moved into this box's device pixels by the
      // difference of the two origins.
      rest -= (box->pictureRect() & QRect(QPoint(), r_child.size())).translated(r_child.topLeft() - origin);
    }
  }
  for (const QRect& r_fill : rest)
    p.fillRect(r_fill, back_);
  const QRect drawn = painted & pic;
  if (!drawn.isEmpty())
    p.drawPixmap(drawn, picture_, drawn.translated(-picture_at_));
}

MouseArgs PictureBox::args(const QMouseEvent* e, Qt::MouseButtons buttons) const {
  MouseArgs a = mouse_args(e, buttons);
  if (device_) {
    // Pixels of the box: from the widget's logical pixels to device pixels
    // counted from the box's device origin.
    const double r = ratio(this);
    const QPointF off = QPointF(deviceOrigin()) - QPointF(in_window(this)) * r;
    a.x = snap(e->position().x() * r - off.x());
    a.y = snap(e->position().y() * r - off.y());
  }
  return a;
}

// Press and release pass the one button that changed; a move passes all buttons held.
void PictureBox::mousePressEvent(QMouseEvent* e) {
  if (onMouseDown)
    onMouseDown(args(e, e->button()));
}

void PictureBox::mouseMoveEvent(QMouseEvent* e) {
  if (onMouseMove)
    onMouseMove(args(e, e->buttons()));
}

void PictureBox::mouseReleaseEvent(QMouseEvent* e) {
  if (onMouseUp)
    onMouseUp(args(e, e->button()));
}

// ---- Label ---------------------------------------------------------------

Label::Label(QWidget* parent, const QString& caption) : Placed<QLabel>(parent) {
  // Captions are never read as markup.
  setTextFormat(Qt::PlainText);
  setMouseTracking(true);
  setText(caption);
}

void Label::setCaption(const QString& text) {
  setText(text);
  fit();
}

void Label::setAutoSize(bool on) {
  auto_size_ = on;
  fit();
}

void Label::setWordWrap(bool on) {
  QLabel::setWordWrap(on);
  fit();
}

void Label::setForeColor(const QColor& c) {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, c);
  setPalette(p);
}

void Label::setBackColor(const QColor& c) { fill_background(this, c); }

void Label::wrapTo(float width, float most) {
  w_ = width;
  most_ = most;
  fit();
}

// Range example: text 200 high in a label 80 high gives 0..120. The margins make the contents
// exactly text_height_ high; with no scrolling text both are 0.
void Label::scroll_to(int top) {
  scrolled_ = std::clamp(top, 0, std::max(0, text_height_ - round_i32(h_)));
  // The text keeps its whole height: its rectangle reaches above and below
  // the label by what does not show.
  setContentsMargins(0, -scrolled_, 0, text_height_ ? round_i32(h_) - text_height_ + scrolled_ : 0);
}

// Ignored when the label does not scroll, so the wheel reaches the parent. One notch (120) scrolls
// three lines: with a spacing of 14, 42 pixels.
void Label::wheelEvent(QWheelEvent* e) {
  if (!scrolls()) {
    e->ignore();
    return;
  }
  constexpr int kLinesPerStep = 3;  // per step of the wheel (120 eighths of a degree)
  scroll_to(scrolled_ - e->angleDelta().y() * kLinesPerStep * fontMetrics().lineSpacing() / 120);
  e->accept();
}

// The scroll margins are cleared before measuring so they don't change heightForWidth. Example:
// text 300 high with most_ 120.5 gives a label 120 high that scrolls through 300.
void Label::fit() {
  if (!auto_size_)
    return;
  if (wordWrap()) {
    // Fixed width, height of the wrapped lines (no higher than `most_`).
    text_height_ = 0;
    scroll_to(0);
    const int whole = heightForWidth(round_i32(w_));
    const bool cut = most_ > 0 && static_cast<float>(whole) > most_;
    h_ = cut ? std::floor(most_) : static_cast<float>(whole);
    text_height_ = cut ? whole : 0;
    scroll_to(0);
  } else {
    const QSize s = sizeHint();
    w_ = static_cast<float>(s.width());
    h_ = static_cast<float>(s.height());
  }
  sync();
}

// Accepted so the press stops here and does not go on to the parent.
void Label::mousePressEvent(QMouseEvent* e) { e->accept(); }

void Label::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }

void Label::mouseMoveEvent(QMouseEvent* e) {
  if (onMouseMove)
    onMouseMove(mouse_args(e, e->buttons()));
  e->accept();
}

void Label::mouseDoubleClickEvent(QMouseEvent* e) {
  if (onDblClick)
    onDblClick();
  e->accept();
}

// ---- Shape ---------------------------------------------------------------

Shape::Shape(QWidget* parent) : Placed<QWidget>(parent) {
  // Clicks pass through to widgets beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Shape::setBorder(const QColor& c, int width) {
  border_ = c;
  border_width_ = width;
  update();
}

void Shape::setFill(const QColor& c) {
  fill_ = c;
  filled_ = true;
  update();
}

void Shape::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (filled_)
    p.fillRect(rect(), fill_);
  if (border_width_ > 0) {
    // The border lies inside the shape's rectangle.
    QPen pen(border_, border_width_);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    // The pen is centred on its path, so inset by half its width the whole border stays inside:
    // width 3 insets by 1.5.
    const qreal half = border_width_ / 2.0;
    p.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
  }
}

// ---- Buttons -------------------------------------------------------------

Button::Button(QWidget* parent, const QString& caption) : Placed<QPushButton>(parent) {
  setText(caption);
  setFocusPolicy(Qt::TabFocus);
  QObject::connect(this, &QPushButton::clicked, [this] {
    if (onClick)
      onClick();
  });
}

void Button::setBackColor(const QColor& c) { fill_background(this, c); }

// True acts as a click; false does nothing.
void Button::setValue(bool v) {
  if (v && onClick)
    onClick();
}

void Button::setSquare(const QColor& c, int side) {
  square_ = c;
  square_side_ = side;
  update();
}

void Button::paintEvent(QPaintEvent* e) {
  QPushButton::paintEvent(e);
  if (square_side_ <= 0)
    return;
  // Filled as a shape, so its edges fall on the screen's own pixels.
  QPainter p(this);
  QRectF sq(0, 0, square_side_, square_side_);
  // The square is centred in the button.
  sq.moveCenter(QRectF(rect()).center());
  p.fillRect(sq, isEnabled() ? square_ : palette().color(QPalette::Disabled, QPalette::ButtonText));
}

OptionButton::OptionButton(QWidget* parent, OptionGroup* group, int index, const QString& caption)
    : Placed<QPushButton>(parent), group_(group), index_(index) {
  setText(caption);
  setCheckable(true);
  setFocusPolicy(Qt::TabFocus);
  // The group must outlive the button: the click handler calls it.
  group_->add(this);
  // A click always leaves the button selected and runs the group's handler.
  QObject::connect(this, &QPushButton::clicked, [this] { group_->select(index_); });
}

void OptionButton::setBackColor(const QColor& c) { fill_background(this, c); }

// True selects through the group (handler included); false only unchecks this button.
void OptionButton::setValue(bool v) {
  if (v)
    group_->select(index_);
  else
    setChecked(false);
}

// Every other button is unchecked; an index matching none unchecks all and still calls onClick.
void OptionGroup::select(int index) {
  for (size_t i = 0; i < buttons_.size(); ++i)
    buttons_[i]->setChecked(static_cast<int>(i) == index);
  if (onClick)
    onClick(index);
}

// ---- ScrollBar -----------------------------------------------------------

ScrollBar::ScrollBar(QWidget* parent, Qt::Orientation o, int min, int max, int large_change,
                     int value)
    : Placed<QScrollBar>(o, parent), model_(min, max, value) {
  // valueChanged comes only when the slider is released; sliderMoved meanwhile reports dragging
  // through onScroll.
  setTracking(false);
  setSingleStep(1);
  setPageStep(large_change);
  show_model();
  QObject::connect(this, &QScrollBar::valueChanged, [this](int v) { user_value(v); });
  QObject::connect(this, &QScrollBar::sliderMoved, [this](int) {
    if (onScroll)
      onScroll();
  });
}

// The syncing_ flag makes user_value ignore the valueChanged this raises. Min above Max inverts
// the bar over low..high.
void ScrollBar::show_model() {
  syncing_ = true;
  setInvertedAppearance(model_.Min() > model_.Max());
  setRange(model_.low(), model_.high());
  QScrollBar::setValue(model_.Value());
  syncing_ = false;
}

// A refused value leaves model and bar as they were and returns false.
bool ScrollBar::apply(SetResult r) {
  if (r == SetResult::Refused)
    return false;
  show_model();
  if (r == SetResult::Changed && onChange)
    onChange();
  return true;
}

// Values from the user go through the model, which reports only real changes.
void ScrollBar::user_value(int v) {
  if (syncing_)
    return;
  if (model_.setValue(v) == SetResult::Changed && onChange)
    onChange();
}

// ---- Timer ---------------------------------------------------------------

Timer::Timer(int interval_ms, bool enabled) : enabled_(enabled), interval_(interval_ms) {
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    if (onTimer)
      onTimer();
  });
  // Starts the timer now when enabled with a positive interval.
  update();
}

void Timer::setEnabled(bool on) {
  if (on == enabled_)
    return;
  enabled_ = on;
  update();
}

void Timer::setInterval(int ms) {
  if (ms == interval_)
    return;
  interval_ = ms;
  update();
}

// Restarting sets the count back, so a changed interval counts from the change.
void Timer::update() {
  if (enabled_ && interval_ > 0)
    timer_.start(interval_);  // the count starts from now
  else
    timer_.stop();
}

void yield() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

namespace {
// only_if_exists is 0, so a missing atom is created; a failed reply gives XCB_ATOM_NONE. The reply
// is freed with free() as xcb requires.
xcb_atom_t x11_atom(xcb_connection_t* c, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}
}  // namespace

// Does nothing when the application does not run on X11.
void skip_taskbar(QWidget* window) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection())
    return;
  xcb_connection_t* c = x11->connection();
  // _NET_WM_STATE client message to the root window: add both states.
  xcb_client_message_event_t ev{};
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = static_cast<xcb_window_t>(window->winId());
  ev.type = x11_atom(c, "_NET_WM_STATE");
  ev.data.data32[0] = 1;  // add
  ev.data.data32[1] = x11_atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
  ev.data.data32[2] = x11_atom(c, "_NET_WM_STATE_SKIP_PAGER");
  ev.data.data32[3] = 1;  // from an application
  // Sent to the root window of the connection's first screen.
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_send_event(c, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&ev));
  xcb_flush(c);
}

// The active window first, else the first visible top-level window of plain Window type, else
// null.
QWidget* dialog_parent() {
  if (QWidget* active = QApplication::activeWindow())
    return active;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowType() == Qt::Window)
      return w;
  return nullptr;
}

}  // namespace tk
