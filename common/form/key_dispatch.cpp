#include "key_dispatch.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWheelEvent>

namespace form {
namespace {

// Keys that buttons and scroll bars act on by themselves when focused: the
// window takes them all, whether its table uses them or not.
bool control_key(int key) {
  switch (key) {
    case Qt::Key_Space:
    case Qt::Key_Select:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
      return true;
    default:
      return false;
  }
}

// Modifiers that only pick a character: Shift ("+" on a US keyboard), AltGr
// ("[" on a German one) and the keypad.
constexpr Qt::KeyboardModifiers kCharacterModifiers =
    Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier;

}  // namespace

bool usable(const QWidget* control) {
  return control && control->isEnabled() && control->isVisibleTo(control->parentWidget());
}

void press(QAbstractButton* button) {
  if (usable(button))
    button->click();
}

void step(tk::ScrollBar* bar, QAbstractSlider::SliderAction action) {
  if (usable(bar))
    bar->triggerAction(action);
}

KeyDispatch::KeyDispatch(QWidget* window) : QObject(window), window_(window) {
  QCoreApplication::instance()->installEventFilter(this);
}

KeyDispatch::~KeyDispatch() {
  if (QCoreApplication* app = QCoreApplication::instance())
    app->removeEventFilter(this);
}

const KeyBinding* KeyDispatch::find(int key, Qt::KeyboardModifiers mods) const {
  const Qt::KeyboardModifiers rest = mods & ~kCharacterModifiers;
  for (const KeyBinding& k : keys_) {
    if (k.key != key)
      continue;
    if (k.ctrl ? rest == Qt::ControlModifier : rest == Qt::NoModifier)
      return &k;
  }
  return nullptr;
}

bool KeyDispatch::eventFilter(QObject* receiver, QEvent* e) {
  const QEvent::Type type = e->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::Wheel)
    return false;
  auto* w = qobject_cast<QWidget*>(receiver);
  if (!w || w->window() != window_)
    return false;
  if (type == QEvent::Wheel)
    return wheel(w, static_cast<QWheelEvent*>(e)->angleDelta().y());
  const auto* k = static_cast<QKeyEvent*>(e);
  if (type == QEvent::KeyRelease)
    return control_key(k->key()) || find(k->key(), k->modifiers());
  return key_press(k->key(), k->modifiers(), k->isAutoRepeat());
}

bool KeyDispatch::key_press(int key, Qt::KeyboardModifiers mods, bool repeated) {
  const KeyBinding* k = find(key, mods);
  if (!k)
    return control_key(key);
  if (repeated && !k->repeats)
    return true;
  if (running_ && !k->always)
    return true;
  const std::function<void()> action = k->run;
  run(action);
  return true;
}

bool KeyDispatch::wheel(QWidget* receiver, int angle) {
  // A text that scrolls takes the wheel over it.
  if (const auto* label = dynamic_cast<const tk::Label*>(receiver); label && label->scrolls())
    return false;
  const WheelZone* zone = nullptr;
  for (QWidget* w = receiver; w && !zone && w != window_; w = w->parentWidget())
    for (const WheelZone& z : zones_)
      if (z.area == w) {
        zone = &z;
        break;
      }
  if (!zone)
    return false;
  // Fine-grained wheels send parts of a step: they add up per place and
  // direction.
  if (zone != wheel_zone_ || (wheel_angle_ > 0) != (angle > 0))
    wheel_angle_ = 0;
  wheel_zone_ = zone;
  wheel_angle_ += angle;
  const int steps = wheel_angle_ / kWheelStepAngle;
  wheel_angle_ -= steps * kWheelStepAngle;
  if (steps == 0 || running_)
    return true;
  const bool up = steps > 0;
  const auto action = up == zone->up_adds ? QAbstractSlider::SliderPageStepAdd
                                          : QAbstractSlider::SliderPageStepSub;
  tk::ScrollBar* bar = zone->bar;
  run([bar, action, n = up ? steps : -steps] {
    for (int i = 0; i < n; ++i)
      step(bar, action);
  });
  return true;
}

void KeyDispatch::run(const std::function<void()>& action) {
  // Size changes let events through; keys and wheel steps arriving then
  // would start another change inside this one.
  const bool outer = !running_;
  running_ = true;
  action();
  if (outer)
    running_ = false;
}

}  // namespace form
