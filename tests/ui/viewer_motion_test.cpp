// Movement of the wide viewer: the buttons, the speed bar, dragging and the
// soft-pan strip, on the offscreen platform.
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>

#include "ui_fixtures.h"

using uitest::image_bytes;
using uitest::Package;
using uitest::ViewerFixture;

namespace {

// The exact tooltip Command6 carries while alternating mode is on and its caption reads "K";
// compared character for character, spacing included.
const QString kToAlternatingTip = QStringLiteral(
    "Umschalten auf \"Kontinuierlichen Bildlauf\". [z.Z. aktiv \"Alternierender Bildlauf\"]");
// The tooltip Command6 carries in continuous mode, caption "A"; like the one above it must match
// the form's text exactly.
const QString kToContinuousTip = QStringLiteral(
    "Umschalten auf \"Alternierenden Bildlauf\". [z.Z. aktiv \"Kontinuierlicher  Bildlauf\"]");

// Sends a synthetic mouse event straight to the widget with sendEvent, so the form's handler has
// run before the next check; `held` is the button state during the event, separate from the button
// that changed.
void mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button,
           Qt::MouseButtons held) {
  QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

// A press, one move and a release; the move names no changed button but keeps `button` held, so
// the form reads it as a drag.
void drag(QWidget* w, Qt::MouseButton button, QPointF from, QPointF to) {
  mouse(w, QEvent::MouseButtonPress, from, button, button);
  mouse(w, QEvent::MouseMove, to, Qt::NoButton, button);
  mouse(w, QEvent::MouseButtonRelease, to, button, Qt::NoButton);
}

// Each test gets a freshly loaded form; an 8000-pixel-wide picture gives a size range that
// includes 100, so the start value stays 100.
class ViewerMotion : public ViewerFixture {
 protected:
  // 8000 x 1000 on a 1920 screen: size 24 .. 194 %, value 100.
  void SetUp() override {
    ViewerFixture::SetUp();
    Package p;
    p.picture = image_bytes(8000, 1000);
    // A fatal failure here ends SetUp, and gtest then skips the test body, so no test runs with
    // `f` still null.
    ASSERT_TRUE(load(p));
    f = form.get();
  }
  viewer::frmViewer* f = nullptr;
};

}  // namespace

TEST_F(ViewerMotion, ModeSwitchBothWays) {
  // Leave 100 first, so the switch below can be seen setting the size back to 100.
  ASSERT_TRUE(f->slider2->setValue(150));
  f->Command6->setValue(true);
  EXPECT_TRUE(f->alternating);
  EXPECT_EQ(f->Command6->Caption(), "K");
  EXPECT_EQ(f->Command6->toolTip(), kToAlternatingTip);
  EXPECT_TRUE(f->pic2Rechts->isHidden());
  EXPECT_TRUE(f->Option1[0]->isHidden());
  EXPECT_TRUE(f->Option1[1]->isHidden());
  EXPECT_TRUE(f->Picture1->isHidden());
  EXPECT_FALSE(f->Label5->isHidden());
  EXPECT_EQ(f->slider2->Value(), 100);
  EXPECT_FLOAT_EQ(f->pic1Links->Left(), 0.0f);
  EXPECT_EQ(f->alt_step, 1);

  // The swing starts to the right and turns after the first tick.
  f->Timer1_Timer();
  EXPECT_FLOAT_EQ(f->pic1Links->Left(), 1.0f);
  EXPECT_EQ(f->alt_step, -1);

  QTest::mouseClick(f->Command6, Qt::LeftButton);
  EXPECT_FALSE(f->alternating);
  EXPECT_EQ(f->Command6->Caption(), "A");
  EXPECT_EQ(f->Command6->toolTip(), kToContinuousTip);
  EXPECT_FALSE(f->pic2Rechts->isHidden());
  EXPECT_FALSE(f->Option1[0]->isHidden());
  EXPECT_FALSE(f->Picture1->isHidden());
  EXPECT_TRUE(f->Label5->isHidden());
  EXPECT_FLOAT_EQ(f->pic1Links->Left(), 0.0f);
}

TEST_F(ViewerMotion, ModeSwitchSizeValueRules) {
  struct Case {
    const char* name;
    int min, max, value;
    int expect;
  };
  const Case cases[] = {
      {"minimum above 100 wins", 160, 400, 300, 160},
      {"100 above the maximum is refused", 24, 81, 81, 81},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // setValue(true) on Command6 flips the mode each time, so this returns to continuous mode
    // before each case's limits are set.
    if (f->alternating)
      f->Command6->setValue(true);
    f->slider2->setMax(c.max);
    f->slider2->setMin(c.min);
    f->slider2->setValue(c.value);
    // Case one: the switch wants 100, but the minimum is 160, so the value becomes 160. Case two:
    // 100 is above the maximum 81, so 81 stays.
    f->Command6->setValue(true);
    EXPECT_TRUE(f->alternating);  // the switch completes either way
    EXPECT_EQ(f->slider2->Value(), c.expect);
  }
}

TEST_F(ViewerMotion, SpeedBarSetsIntervalAndLabel) {
  // Before slider1 is first moved, the timer keeps its 25 ms and the label reads 75. Speed 1 gives
  // 100 ms, speed 100 gives 1 ms.
  EXPECT_EQ(f->Timer1.Interval(), 25);  // design interval until first touched
  EXPECT_EQ(f->Label1[1]->Caption(), "Speed: 75");
  f->slider1->setValue(1);
  EXPECT_EQ(f->Timer1.Interval(), 100);
  EXPECT_EQ(f->Label1[1]->Caption(), "Speed: 1");
  f->slider1->setValue(100);
  EXPECT_EQ(f->Timer1.Interval(), 1);
  EXPECT_EQ(f->Label1[1]->Caption(), "Speed: 100");
  // 101 lies outside the slider's range; setValue refuses it and returns false.
  EXPECT_FALSE(f->slider1->setValue(101));
}

TEST_F(ViewerMotion, StartStopAndDirection) {
  QTest::mouseClick(f->Command2, Qt::LeftButton);
  EXPECT_FALSE(f->scroll_on);
  EXPECT_FALSE(f->Timer1.Enabled());
  // The direction option restarts the timer but leaves scroll_on false, which only Command1 or the
  // strip sets.
  QTest::mouseClick(f->Option1[1], Qt::LeftButton);
  EXPECT_TRUE(f->Timer1.Enabled());
  EXPECT_FALSE(f->scroll_on);
  EXPECT_TRUE(f->Option1[1]->Value());
  EXPECT_FALSE(f->Option1[0]->Value());

  const float l1 = f->pic1Links->Left();
  f->Timer1_Timer();
  EXPECT_FLOAT_EQ(f->pic1Links->Left(), l1 + 1);  // to the right now

  // Command1 must reset a step left over from the soft-pan strip, here 7, back to 1.
  f->scroll_step = 7;
  QTest::mouseClick(f->Command1, Qt::LeftButton);
  EXPECT_TRUE(f->scroll_on);
  EXPECT_FLOAT_EQ(f->scroll_step, 1.0f);
  EXPECT_TRUE(f->Timer1.Enabled());
}

TEST_F(ViewerMotion, TimerMovesThePanoramaLeft) {
  const float l1 = f->pic1Links->Left(), l2 = f->pic2Rechts->Left();
  ASSERT_FLOAT_EQ(l1, 0.0f);
  // 25 ms ticks: a few of them within 200 ms, or within 2 s on a loaded machine.
  for (int waited = 0; waited < 2000 && f->pic1Links->Left() >= l1 - 2; waited += 50)
    QTest::qWait(50);
  EXPECT_LT(f->pic1Links->Left(), l1 - 2);
  // Both copies move together, so the distance between them stays as it was.
  EXPECT_FLOAT_EQ(f->pic2Rechts->Left() - f->pic1Links->Left(), l2 - l1);
}

TEST_F(ViewerMotion, DraggingACopy) {
  f->pic1Links->Move(-100, 20);
  const float w = f->pic1Links->Width();
  // The mouse moves by (+30, -10), so the copy goes from (-100, 20) to (-70, 10).
  drag(f->pic1Links, Qt::LeftButton, {300, 200}, {330, 190});
  EXPECT_FLOAT_EQ(f->pic1Links->Left(), -70.0f);
  EXPECT_FLOAT_EQ(f->pic1Links->Top(), 10.0f);
  EXPECT_FLOAT_EQ(f->pic2Rechts->Left(), -70.0f + w);  // P left of 0: Q to its right
  EXPECT_FLOAT_EQ(f->pic2Rechts->Top(), 10.0f);
  EXPECT_TRUE(f->Timer1.Enabled());  // released

  // A copy at exactly 0 gets its partner on the left.
  f->pic2Rechts->Move(0, 10);
  // The press alone re-places the partner, to -w, and stops the timer until the release.
  mouse(f->pic2Rechts, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_FALSE(f->Timer1.Enabled());
  EXPECT_FLOAT_EQ(f->pic1Links->Left(), -w);
  mouse(f->pic2Rechts, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
}

TEST_F(ViewerMotion, RightButtonStopsAndRestartsWithoutMoving) {
  QTest::mouseClick(f->Command2, Qt::LeftButton);  // stopped by the user
  const float l1 = f->pic1Links->Left(), t1 = f->pic1Links->Top();
  // A right-button press stops the timer. Moves with the right button held, even together with the
  // left, leave the picture where it was.
  mouse(f->pic1Links, QEvent::MouseButtonPress, {300, 200}, Qt::RightButton, Qt::RightButton);
  EXPECT_FALSE(f->Timer1.Enabled());
  mouse(f->pic1Links, QEvent::MouseMove, {360, 250}, Qt::NoButton, Qt::RightButton);
  mouse(f->pic1Links, QEvent::MouseMove, {360, 250}, Qt::NoButton,
        Qt::LeftButton | Qt::RightButton);
  EXPECT_FLOAT_EQ(f->pic1Links->Left(), l1);
  EXPECT_FLOAT_EQ(f->pic1Links->Top(), t1);
  mouse(f->pic1Links, QEvent::MouseButtonRelease, {360, 250}, Qt::RightButton, Qt::NoButton);
  // The release restarts the timer but leaves scroll_on false, as the earlier Command2 click set
  // it.
  EXPECT_TRUE(f->Timer1.Enabled());
  EXPECT_FALSE(f->scroll_on);
}

TEST_F(ViewerMotion, PressInAlternatingModeSwitchesBackFirst) {
  f->Command6->setValue(true);
  ASSERT_TRUE(f->alternating);
  // A press in alternating mode first returns to continuous mode; the copy that was hidden then
  // sits one picture width to the left.
  mouse(f->pic1Links, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_FALSE(f->alternating);
  EXPECT_EQ(f->Command6->Caption(), "A");
  EXPECT_FALSE(f->pic2Rechts->isHidden());
  EXPECT_FLOAT_EQ(f->pic1Links->Left(), 0.0f);
  EXPECT_FLOAT_EQ(f->pic2Rechts->Left(), -f->pic1Links->Width());
  mouse(f->pic1Links, QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton, Qt::NoButton);
}

TEST_F(ViewerMotion, SoftPanStepFollowsTheMouse) {
  QTest::mouseClick(f->Command2, Qt::LeftButton);
  tk::PictureBox* strip = f->Picture1;
  mouse(strip, QEvent::MouseButtonPress, {50, 7}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(f->scroll_on);
  EXPECT_TRUE(f->Timer1.Enabled());
  EXPECT_FLOAT_EQ(f->scroll_step, 1.0f);
  mouse(strip, QEvent::MouseMove, {80, 7}, Qt::NoButton, Qt::LeftButton);
  // The step is the mouse's distance from the press point: 80 - 50 = 30 pixels a tick, and 40 - 50
  // = -10 below.
  EXPECT_FLOAT_EQ(f->scroll_step, 30.0f);
  const float l1 = f->pic1Links->Left();
  f->Timer1_Timer();
  EXPECT_FLOAT_EQ(f->pic1Links->Left(), l1 - 30);
  mouse(strip, QEvent::MouseMove, {40, 30}, Qt::NoButton, Qt::LeftButton);
  EXPECT_FLOAT_EQ(f->scroll_step, -10.0f);
  mouse(strip, QEvent::MouseButtonRelease, {40, 30}, Qt::LeftButton, Qt::NoButton);
  // The release sets the step back to 1 and keeps the movement running.
  EXPECT_FLOAT_EQ(f->scroll_step, 1.0f);
  EXPECT_TRUE(f->Timer1.Enabled());

  // The right button starts the movement but the step does not follow.
  mouse(strip, QEvent::MouseButtonPress, {50, 7}, Qt::RightButton, Qt::RightButton);
  mouse(strip, QEvent::MouseMove, {90, 7}, Qt::NoButton, Qt::RightButton);
  EXPECT_FLOAT_EQ(f->scroll_step, 1.0f);
  mouse(strip, QEvent::MouseButtonRelease, {90, 7}, Qt::RightButton, Qt::NoButton);
}
