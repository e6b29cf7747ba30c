// Keys and the wheel in both viewer windows (offscreen): each row is one
// key press or wheel turn, sent to the control that would have the focus or
// lie under the mouse, and the window's state after it. The rows run in
// order on one window, so each starts from the state the one before left.
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <variant>

#include "frmViewerVertikal.h"
#include "payload.h"
#include "ui_fixtures.h"

using uitest::image_bytes;
using uitest::Package;

namespace {

struct Key {
  Qt::Key key;
  Qt::KeyboardModifiers mods = Qt::NoModifier;
};
struct Wheel {
  int angle;  // eighths of a degree, positive away from the user
};

enum Dir { kLeft, kRight, kSwing, kNone };

struct Row {
  const char* name;
  std::function<QWidget*()> to;  // the focused control, or the one under the mouse
  std::variant<Key, Wheel> input;
  bool timer;
  Dir dir;
  int size, speed;
  bool full_screen, closed;
  std::function<void()> also = {};
};

void send(QWidget* w, const std::variant<Key, Wheel>& input) {
  if (const Key* k = std::get_if<Key>(&input)) {
    QTest::keyClick(w, k->key, k->mods);
    return;
  }
  const int angle = std::get<Wheel>(input).angle;
  const QPointF at(2, 2);
  QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(w, &e);
}

// Runs the rows on a window whose direction `dir` reads.
template <class Form>
void run_rows(Form* f, const std::vector<Row>& rows, const std::function<Dir()>& dir) {
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    send(r.to(), r.input);
    EXPECT_EQ(f->Timer1.Enabled(), r.timer);
    EXPECT_EQ(dir(), r.dir);
    EXPECT_EQ(f->slider2->Value(), r.size);
    EXPECT_EQ(f->slider1->Value(), r.speed);
    EXPECT_EQ(f->isFullScreen(), r.full_screen);
    EXPECT_EQ(!f->isVisible(), r.closed);
    if (r.also)
      r.also();
  }
}

class WideKeys : public uitest::ViewerFixture {};

}  // namespace

TEST_F(WideKeys, KeyTable) {
  // 2400 x 300 on a 1920 screen: size 80 .. 200 %, value 100, wider than
  // the window (so the mode switch is offered); two hotspots, a sound.
  Package p;
  p.picture = image_bytes(2400, 300);
  p.hotspots = uitest::ten_records(2);
  p.with_sound = true;
  p.sound = "ID3";
  ASSERT_TRUE(load(p));
  viewer::frmViewer* f = form.get();
  ASSERT_TRUE(f->Command6->isEnabled());
  ASSERT_TRUE(f->tmrSound.Enabled());
  ASSERT_TRUE(exists("_pano-sound.mp3"));
  const auto dir = [f] {
    return f->alternating ? kSwing : f->Option1[0]->Value() ? kLeft : f->Option1[1]->Value() ? kRight : kNone;
  };
  const auto win = [f] { return static_cast<QWidget*>(f); };
  const auto width_is = [f](float w) { return [f, w] { EXPECT_FLOAT_EQ(f->pic1Links->Width(), w); }; };

  const std::vector<Row> rows = {
      // A focused button does not take Space: the start button stops.
      {"Space on the focused start button", [f] { return f->Command1; }, Key{Qt::Key_Space},
       false, kLeft, 100, 75, false, false, [f] { EXPECT_FALSE(f->scroll_on); }},
      {"Space again starts", [f] { return f->Command2; }, Key{Qt::Key_Space},
       true, kLeft, 100, 75, false, false, [f] { EXPECT_TRUE(f->scroll_on); }},
      // A focused scroll bar does not move itself on the arrows.
      {"Right on the focused size bar", [f] { return f->slider2; }, Key{Qt::Key_Right},
       true, kRight, 100, 75, false, false},
      {"Left on the focused speed bar", [f] { return f->slider1; }, Key{Qt::Key_Left},
       true, kLeft, 100, 75, false, false},
      {"+ one large change", win, Key{Qt::Key_Plus}, true, kLeft, 105, 75, false, false,
       width_is(2520)},
      {"+ on the keypad", win, Key{Qt::Key_Plus, Qt::KeypadModifier}, true, kLeft, 110, 75, false,
       false, width_is(2640)},
      {"minus", win, Key{Qt::Key_Minus}, true, kLeft, 105, 75, false, false, width_is(2520)},
      {"wheel up over the picture", [f] { return f->pic2Rechts; }, Wheel{120}, true, kLeft, 110,
       75, false, false, width_is(2640)},
      {"half a wheel step does nothing yet", [f] { return f->picHintergrund; }, Wheel{-60}, true,
       kLeft, 110, 75, false, false},
      {"the other half makes the step", [f] { return f->pic1Links; }, Wheel{-60}, true, kLeft, 105,
       75, false, false},
      {"0 back to 100 %", win, Key{Qt::Key_0}, true, kLeft, 100, 75, false, false,
       width_is(2400)},
      {"] faster", [f] { return f->Command4; }, Key{Qt::Key_BracketRight}, true, kLeft, 100, 76,
       false, false, [f] { EXPECT_EQ(f->Timer1.Interval(), 25); }},
      {"[ slower", win, Key{Qt::Key_BracketLeft}, true, kLeft, 100, 75, false, false},
      // Over the bar the wheel goes the bar's way: down is to the right.
      {"wheel down over the speed bar", [f] { return f->slider1; }, Wheel{-120}, true, kLeft, 100,
       80, false, false, [f] { EXPECT_EQ(f->Label1[1]->Caption(), "Speed: 80"); }},
      {"wheel up over the size bar", [f] { return f->slider2; }, Wheel{120}, true, kLeft, 95, 80,
       false, false},
      {"A swings; the size goes back to 100", win, Key{Qt::Key_A}, true, kSwing, 100, 80, false,
       false},
      {"Left does nothing while its button is hidden", win, Key{Qt::Key_Left}, true, kSwing, 100,
       80, false, false},
      {"A again: continuous", win, Key{Qt::Key_A}, true, kLeft, 100, 80, false, false},
      {"Ctrl+A is no key of the window", win, Key{Qt::Key_A, Qt::ControlModifier}, true, kLeft,
       100, 80, false, false},
      {"F11 full screen, still moving", win, Key{Qt::Key_F11}, true, kLeft, 100, 80, true, false,
       [f] {
         QCoreApplication::processEvents();
         EXPECT_EQ(f->geometry(), f->screen()->geometry());
         EXPECT_FLOAT_EQ(f->Picture4->Top() + f->Picture4->Height(),
                         static_cast<float>(f->height()));
       }},
      {"Esc leaves full screen", win, Key{Qt::Key_Escape}, true, kLeft, 100, 80, false, false,
       [f] { EXPECT_TRUE(f->isMaximized()); }},
      {"Esc otherwise does nothing", win, Key{Qt::Key_Escape}, true, kLeft, 100, 80, false, false},
      {"F11 on, F11 off", win, Key{Qt::Key_F11}, true, kLeft, 100, 80, true, false},
      {"F11 off", win, Key{Qt::Key_F11}, true, kLeft, 100, 80, false, false},
      {"H shows the markers", win, Key{Qt::Key_H}, true, kLeft, 100, 80, false, false,
       [f] { EXPECT_FALSE(f->lblHot[0]->isHidden()); }},
      {"M stops the sound", win, Key{Qt::Key_M}, true, kLeft, 100, 80, false, false,
       [f] { EXPECT_FALSE(f->tmrSound.Enabled()); }},
      {"F1 the about box", win, Key{Qt::Key_F1}, true, kLeft, 100, 80, false, false,
       [this] {
         ASSERT_EQ(info_boxes.size(), 1u);
         EXPECT_TRUE(info_boxes[0].second.contains("F11"));
       }},
      {"Ctrl+Q closes", win, Key{Qt::Key_Q, Qt::ControlModifier}, false, kLeft, 100, 80, false,
       true, [this] { EXPECT_FALSE(exists("_pano-sound.mp3")); }},
  };
  run_rows(f, rows, dir);
}

TEST_F(WideKeys, DisabledButtonTakesNoKey) {
  // A picture narrower than the screen: it starts filling the screen's
  // width, and in a window that wide the mode switch is disabled.
  Package p;
  p.picture = image_bytes(600, 200);
  ASSERT_TRUE(load(p));
  form->showNormal();
  form->resize(1920, 1000);
  QCoreApplication::processEvents();
  ASSERT_FLOAT_EQ(form->pic1Links->Width(), 1920.0f);
  ASSERT_FALSE(form->Command6->isEnabled());
  QTest::keyClick(form.get(), Qt::Key_A);
  EXPECT_FALSE(form->alternating);
  EXPECT_EQ(form->Command6->Caption(), "A");
}

TEST_F(WideKeys, KeyArrivingDuringASizeChangeIsDropped) {
  Package p;
  p.picture = image_bytes(2400, 300);
  ASSERT_TRUE(load(p));
  viewer::frmViewer* f = form.get();
  QTest::keyClick(f, Qt::Key_Plus);  // 105 %
  ASSERT_EQ(f->slider2->Value(), 105);
  // A repeat that comes while the change lets events through would start a
  // second change inside it; a closing key still gets through.
  QCoreApplication::postEvent(f, new QKeyEvent(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier,
                                               QStringLiteral("+"), true));
  QTest::keyClick(f, Qt::Key_Plus);
  QCoreApplication::processEvents();
  EXPECT_EQ(f->slider2->Value(), 110);
  EXPECT_FLOAT_EQ(f->pic1Links->Width(), 2640.0f);

  QCoreApplication::postEvent(f, new QKeyEvent(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier));
  QTest::keyClick(f, Qt::Key_Minus);
  EXPECT_FALSE(f->isVisible());
}

namespace {

class TallKeys : public uitest::TempDirFixture {
 protected:
  std::unique_ptr<vertikal::frmViewerVertikal> form;
  int boxes = 0;
  void TearDown() override {
    form.reset();
    TempDirFixture::TearDown();
  }
};

}  // namespace

TEST_F(TallKeys, KeyTable) {
  // 800 x 530 on a 1080 screen: size 200 .. 400 %, starting at 200, so 100
  // lies outside the range.
  Package p;
  p.picture = image_bytes(800, 530);
  form::ViewerEnv env;
  env.own_file = payload::OwnFile::at(QFile::encodeName(write_file("Turm", p.bytes())));
  env.screen_width = 1920;
  env.screen_height = 1080;
  env.error_box = [this](const QString&, const QString&) { ++boxes; };
  env.info_box = env.error_box;
  form = std::make_unique<vertikal::frmViewerVertikal>(env);
  vertikal::frmViewerVertikal* f = form.get();
  ASSERT_TRUE(f->Form_Load());
  ASSERT_EQ(f->slider2->Min(), 200);
  // Keys work while the side menu has hidden itself.
  f->tmrMenue_Timer();
  const auto dir = [f] { return f->alt_step > 0 ? kLeft : kRight; };  // up / down
  const auto win = [f] { return static_cast<QWidget*>(f); };
  const Dir up = dir();

  const std::vector<Row> rows = {
      {"Space on the focused quit button stops", [f] { return f->Command3; },
       Key{Qt::Key_Space}, false, up, 200, 75, false, false},
      {"Space starts", win, Key{Qt::Key_Space}, true, up, 200, 75, false, false},
      {"Down on the focused size bar does nothing", [f] { return f->slider2; },
       Key{Qt::Key_Down}, true, up, 200, 75, false, false},
      {"Right on the focused speed bar does nothing", [f] { return f->slider1; },
       Key{Qt::Key_Right}, true, up, 200, 75, false, false},
      {"0 is refused below the minimum", win, Key{Qt::Key_0}, true, up, 200, 75, false, false},
      {"+ one large change (1 here)", win, Key{Qt::Key_Plus}, true, up, 201, 75, false, false},
      {"wheel up over the picture", [f] { return f->pic1Links; }, Wheel{240}, true, up, 203, 75,
       false, false, [f] { EXPECT_FLOAT_EQ(f->pic1Links->Width(), 1624.0f); }},
      // The speed bar stands upright: up is towards its minimum, "-".
      {"wheel up over the speed bar", [f] { return f->slider1; }, Wheel{120}, true, up, 203, 74,
       false, false, [f] { EXPECT_EQ(f->Label1[1]->Caption(), "V: 74"); }},
      {"] faster", win, Key{Qt::Key_BracketRight}, true, up, 203, 75, false, false},
      {"F11 does nothing here", win, Key{Qt::Key_F11}, true, up, 203, 75, false, false},
      {"A does nothing here", win, Key{Qt::Key_A}, true, up, 203, 75, false, false},
      {"F1 the about box", win, Key{Qt::Key_F1}, true, up, 203, 75, false, false,
       [this] { EXPECT_EQ(boxes, 1); }},
      {"Ctrl+W closes", win, Key{Qt::Key_W, Qt::ControlModifier}, false, up, 203, 75, false, true},
  };
  run_rows(f, rows, dir);
}
