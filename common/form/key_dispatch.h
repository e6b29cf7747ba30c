// Keyboard and mouse wheel for a viewer window. Every key and every wheel
// step runs what a control of the window does when it is clicked, through
// that control's own handler; a control that is hidden or disabled takes no
// key. The keys reach the window wherever the focus is: a focused button or
// scroll bar never sees them.
#pragma once

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QObject>
#include <QWidget>

#include <functional>
#include <vector>

#include "toolkit.h"

namespace form {

// One key of a window's table. Shift, AltGr and the keypad make no
// difference ("+" is "+" on every keyboard and on the keypad); `ctrl` keys
// need Ctrl, the others are taken only without Ctrl and Alt.
struct KeyBinding {
  Qt::Key key;
  bool ctrl = false;
  std::function<void()> run;
  // Held down, the key repeats its action (the size and the speed keys);
  // the others act once per press.
  bool repeats = false;
  // A key that closes the window also runs while another key's action is
  // still letting events through; every other key is dropped then.
  bool always = false;
};

// The wheel over `area` (or anything inside it) moves `bar` by one large
// change per wheel step, as a click into its trough does. `up_adds`: a
// step away from the user raises the value; otherwise the bar follows its
// own direction (up and left are towards its minimum).
struct WheelZone {
  QWidget* area;
  tk::ScrollBar* bar;
  bool up_adds;
};

// The wheel's angle per step, in eighths of a degree.
inline constexpr int kWheelStepAngle = 120;

// Takes a window's key and wheel events before any of its controls.
class KeyDispatch : public QObject {
 public:
  explicit KeyDispatch(QWidget* window);
  ~KeyDispatch() override;

  void setKeys(std::vector<KeyBinding> keys) { keys_ = std::move(keys); }
  void setWheel(std::vector<WheelZone> zones) { zones_ = std::move(zones); }

 protected:
  bool eventFilter(QObject* receiver, QEvent* e) override;

 private:
  const KeyBinding* find(int key, Qt::KeyboardModifiers mods) const;
  bool key_press(int key, Qt::KeyboardModifiers mods, bool repeated);
  bool wheel(QWidget* receiver, int angle);
  void run(const std::function<void()>& action);

  QWidget* window_;
  std::vector<KeyBinding> keys_;
  std::vector<WheelZone> zones_;
  const WheelZone* wheel_zone_ = nullptr;  // where the wheel's angle adds up
  int wheel_angle_ = 0;
  bool running_ = false;
};

// A control that takes its action: not hidden itself and enabled. (A
// control on a side menu that has hidden itself still counts as shown.)
bool usable(const QWidget* control);

// The button's click, as the mouse makes it; nothing when not usable.
void press(QAbstractButton* button);

// One step of the bar as the mouse makes it (an arrow or a trough click),
// its Change handler included; nothing when the bar is not usable.
void step(tk::ScrollBar* bar, QAbstractSlider::SliderAction action);

}  // namespace form
