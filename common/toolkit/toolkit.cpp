#include "toolkit.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace tk {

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

bool round_i16(double v, int& out) {
  if (!std::isfinite(v))
    return false;
  const double r = std::nearbyint(v);
  if (r < INT16_MIN || r > INT16_MAX)
    return false;
  out = static_cast<int>(r);
  return true;
}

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

void set_tooltip(QWidget* w, const QString& text) {
  // Qt guesses markup from the text; force plain text when it might guess so.
  if (Qt::mightBeRichText(text))
    w->setToolTip(QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
                  QStringLiteral("</p>"));
  else
    w->setToolTip(text);
}

namespace {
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

void fill_background(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, c);
  p.setColor(QPalette::Button, c);
  w->setPalette(p);
  w->setAutoFillBackground(true);
}
}  // namespace

// ---- PictureBox ----------------------------------------------------------

PictureBox::PictureBox(QWidget* parent) : Placed<QWidget>(parent) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::setBackColor(const QColor& c) {
  back_ = c;
  update();
}

void PictureBox::setPicture(const QPixmap& pm) {
  picture_ = pm;
  if (auto_size_) {
    w_ = static_cast<float>(pm.width());
    h_ = static_cast<float>(pm.height());
    sync();
  }
  update();
}

void PictureBox::print(float x, float y, const QString& text) {
  printed_.push_back({QPointF(x, y), text, fore_});
  update();
}

void PictureBox::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  const QRect area = e->rect();
  const QRect pic = picture_.isNull() ? QRect() : QRect(QPoint(0, 0), picture_.size());
  const QRect drawn = area.intersected(pic);
  if (drawn != area) {
    // Only the part the picture does not cover needs the background.
    QRegion rest = QRegion(area).subtracted(drawn);
    for (const QRect& r : rest)
      p.fillRect(r, back_);
  }
  if (!drawn.isEmpty())
    p.drawPixmap(drawn, picture_, drawn);
  if (!printed_.empty()) {
    p.setFont(font());
    const QFontMetrics fm(font());
    for (const Printed& t : printed_) {
      p.setPen(t.color);
      p.drawText(t.at + QPointF(0, fm.ascent()), t.text);
    }
  }
}

void PictureBox::mousePressEvent(QMouseEvent* e) {
  if (onMouseDown)
    onMouseDown(mouse_args(e, e->button()));
}

void PictureBox::mouseMoveEvent(QMouseEvent* e) {
  if (onMouseMove)
    onMouseMove(mouse_args(e, e->buttons()));
}

void PictureBox::mouseReleaseEvent(QMouseEvent* e) {
  if (onMouseUp)
    onMouseUp(mouse_args(e, e->button()));
}

// ---- Label ---------------------------------------------------------------

Label::Label(QWidget* parent, const QString& caption) : Placed<QLabel>(parent) {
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

void Label::fit() {
  if (!auto_size_)
    return;
  if (wordWrap()) {
    // Fixed width, height of the wrapped lines.
    h_ = static_cast<float>(heightForWidth(round_i32(w_)));
  } else {
    const QSize s = sizeHint();
    w_ = static_cast<float>(s.width());
    h_ = static_cast<float>(s.height());
  }
  sync();
}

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

void Button::setValue(bool v) {
  if (v && onClick)
    onClick();
}

OptionButton::OptionButton(QWidget* parent, OptionGroup* group, int index, const QString& caption)
    : Placed<QPushButton>(parent), group_(group), index_(index) {
  setText(caption);
  setCheckable(true);
  setFocusPolicy(Qt::TabFocus);
  group_->add(this);
  // A click always leaves the button selected and runs the group's handler.
  QObject::connect(this, &QPushButton::clicked, [this] { group_->select(index_); });
}

void OptionButton::setBackColor(const QColor& c) { fill_background(this, c); }

void OptionButton::setValue(bool v) {
  if (v)
    group_->select(index_);
  else
    setChecked(false);
}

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

void ScrollBar::show_model() {
  syncing_ = true;
  setInvertedAppearance(model_.Min() > model_.Max());
  setRange(model_.low(), model_.high());
  QScrollBar::setValue(model_.Value());
  syncing_ = false;
}

bool ScrollBar::apply(SetResult r) {
  if (r == SetResult::Refused)
    return false;
  show_model();
  if (r == SetResult::Changed && onChange)
    onChange();
  return true;
}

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

void Timer::update() {
  if (enabled_ && interval_ > 0)
    timer_.start(interval_);  // the count starts from now
  else
    timer_.stop();
}

void yield() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

namespace {
xcb_atom_t x11_atom(xcb_connection_t* c, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}
}  // namespace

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
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_send_event(c, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&ev));
  xcb_flush(c);
}

}  // namespace tk
