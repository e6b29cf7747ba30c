// The tall viewer's window built from packaged fixtures (offscreen).
#include <QMouseEvent>
#include <QTest>

#include "frmViewerVertikal.h"
#include "payload.h"
#include "ui_fixtures.h"

using uitest::image_bytes;
using uitest::Package;

namespace {

void mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button,
           Qt::MouseButtons held) {
  QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

class Vertikal : public uitest::TempDirFixture {
 protected:
  std::unique_ptr<vertikal::frmViewerVertikal> form;
  vertikal::frmViewerVertikal* f = nullptr;
  int errors = 0;

  void TearDown() override {
    form.reset();
    TempDirFixture::TearDown();
  }
  QString temp_file(const char* suffix) const { return tmp() + "/Turm" + suffix; }

  bool load(const Package& p) {
    form::ViewerEnv env;
    env.own_file = payload::OwnFile::at(QFile::encodeName(write_file("Turm", p.bytes())));
    env.screen_width = 1920;
    env.screen_height = 1080;
    env.error_box = [this](const QString&, const QString&) { ++errors; };
    env.info_box = env.error_box;
    form = std::make_unique<vertikal::frmViewerVertikal>(env);
    f = form.get();
    const bool ok = form->Form_Load();
    if (ok) {  // a display area like a maximised window's on a 1080 screen
      form->showNormal();
      form->resize(1920, 1080);
      QCoreApplication::processEvents();
    }
    return ok;
  }
  bool start(int w, int h, char mode = 'K', const std::string& hot = {}) {
    Package p;
    p.picture = image_bytes(w, h);
    p.mode = mode;
    p.hotspots = hot;
    p.with_sound = true;
    p.sound = "ID3";
    return load(p);
  }
};

}  // namespace

TEST_F(Vertikal, StartsBorderlessWithTitleAndMenu) {
  ASSERT_TRUE(start(900, 5000));
  EXPECT_EQ(f->windowTitle(), "Zelvorin  - Panorama: Turm  Groesse: 900x5000 Pixel");
  EXPECT_TRUE(f->windowFlags() & Qt::FramelessWindowHint);
  for (QWidget* w : std::initializer_list<QWidget*>{f->Command4, f->Command1, f->Command2,
                                                     f->slider1, f->slider2, f->Command3})
    EXPECT_TRUE(w->isEnabled());
  EXPECT_FALSE(f->cmdPlay->isHidden());
  EXPECT_TRUE(f->Command5->isHidden());
  EXPECT_FLOAT_EQ(f->lblShow->Top(), 10.0f);
  EXPECT_EQ(f->Label3->Caption(), "100 %");
  EXPECT_TRUE(f->scroll_on);
  EXPECT_EQ(f->alt_step, 1);
  EXPECT_TRUE(f->Timer1.Enabled());
  EXPECT_FALSE(QFileInfo::exists(temp_file(payload::kPictureSuffix)));
  EXPECT_TRUE(QFileInfo::exists(temp_file(payload::kOtherSoundSuffix)));

  // The display area: 10-pixel margins left and top, the strips right and below.
  EXPECT_FLOAT_EQ(f->picHintergrund->Left(), 10.0f);
  EXPECT_FLOAT_EQ(f->picHintergrund->Top(), 10.0f);
  EXPECT_FLOAT_EQ(f->picHintergrund->Width(), 1920.0f - 40 - 10);
  EXPECT_FLOAT_EQ(f->picHintergrund->Height(), 1080.0f - 10 - 10);
  // "K": the top in view, centred horizontally. refresh2 lets events run,
  // so the timer goes off first: no tick may move the picture meanwhile.
  f->Timer1.setEnabled(false);
  f->refresh2();
  EXPECT_FLOAT_EQ(f->pic1Links->Top(), 0.0f);
  EXPECT_FLOAT_EQ(f->pic1Links->Left(), (1870.0f - 900) / 2);

  // The quit button ends it and removes its files.
  QTest::mouseClick(f->Command3, Qt::LeftButton);
  EXPECT_FALSE(f->isVisible());
  EXPECT_TRUE(QDir(tmp()).isEmpty()) << tmp_listing();
}

TEST_F(Vertikal, AWindowSizedAfterTheStartKeepsThePictureCentred) {
  ASSERT_TRUE(start(900, 5000));
  f->Timer1.setEnabled(false);
  // load() sized the window after the start had placed the picture.
  EXPECT_FLOAT_EQ(f->pic1Links->Left(), (1870.0f - 900) / 2);
  f->pic1Links->setTop(-700);
  f->resize(1280, 1024);
  QCoreApplication::processEvents();
  EXPECT_FLOAT_EQ(f->pic1Links->Left(), (1280.0f - 40 - 10 - 900) / 2);
  EXPECT_FLOAT_EQ(f->pic1Links->Top(), -700.0f);
}

TEST_F(Vertikal, StartModeAPutsTheBottomInView) {
  ASSERT_TRUE(start(900, 5000, 'A'));
  f->Timer1.setEnabled(false);  // no tick while refresh2 lets events run
  f->refresh2();
  EXPECT_FLOAT_EQ(f->pic1Links->Top(), 1060.0f - 5000);
}

TEST_F(Vertikal, SideMenuHidesAndComesBack) {
  ASSERT_TRUE(start(900, 5000));
  EXPECT_TRUE(f->tmrMenue.Enabled());
  EXPECT_EQ(f->tmrMenue.Interval(), 10000);
  f->tmrMenue_Timer();
  EXPECT_TRUE(f->Frame1->isHidden());
  EXPECT_FALSE(f->lblShow->isHidden());
  EXPECT_FALSE(f->tmrMenue.Enabled());

  mouse(f->lblShow, QEvent::MouseMove, {2, 2}, Qt::NoButton, Qt::NoButton);
  EXPECT_TRUE(f->Frame1->isHidden());  // the glyph itself does not bring it back
  mouse(f->Picture4, QEvent::MouseMove, {20, 600}, Qt::NoButton, Qt::NoButton);
  EXPECT_FALSE(f->Frame1->isHidden());
  EXPECT_TRUE(f->lblShow->isHidden());
  EXPECT_TRUE(f->tmrMenue.Enabled());
}

TEST_F(Vertikal, SpeedAndSize) {
  ASSERT_TRUE(start(1000, 8000));
  EXPECT_EQ(f->slider2->Min(), 13);
  EXPECT_EQ(f->slider2->Max(), 193);  // 194 % would be a copy above 30000000 pixels
  f->slider1->setValue(100);
  EXPECT_EQ(f->Timer1.Interval(), 1);
  EXPECT_EQ(f->Label1[1]->Caption(), "V: 100");
  f->slider1->setValue(1);
  EXPECT_EQ(f->Label1[1]->Caption(), "V: 1");

  EXPECT_EQ(f->slider2->Value(), 100);  // the start left the value at 100
  f->slider2->setValue(50);  // the first change takes effect too
  EXPECT_EQ(f->Label3->Caption(), "50 %");
  EXPECT_FLOAT_EQ(f->pic1Links->Height(), 4000.0f);
  f->pic1Links->setTop(-300);
  f->slider2->setValue(60);
  EXPECT_FLOAT_EQ(f->pic1Links->Height(), 4800.0f);
  EXPECT_FLOAT_EQ(f->pic1Links->Top(), 0.0f);  // back at its start
  EXPECT_TRUE(f->Timer1.Enabled());
}

TEST_F(Vertikal, DraggingSticksAtTheEnds) {
  ASSERT_TRUE(start(900, 5000));
  f->pic1Links->setTop(-100);
  mouse(f->pic1Links, QEvent::MouseButtonPress, {50, 400}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_FALSE(f->Timer1.Enabled());
  mouse(f->pic1Links, QEvent::MouseMove, {60, 350}, Qt::NoButton, Qt::LeftButton);
  EXPECT_FLOAT_EQ(f->pic1Links->Top(), -150.0f);
  mouse(f->pic1Links, QEvent::MouseMove, {60, 600}, Qt::NoButton, Qt::LeftButton);
  EXPECT_FLOAT_EQ(f->pic1Links->Top(), 50.0f);  // pulled past the top end
  mouse(f->pic1Links, QEvent::MouseMove, {60, 300}, Qt::NoButton, Qt::LeftButton);
  EXPECT_FLOAT_EQ(f->pic1Links->Top(), 0.0f);  // snaps to it and stays
  mouse(f->pic1Links, QEvent::MouseMove, {60, 100}, Qt::NoButton, Qt::LeftButton);
  EXPECT_FLOAT_EQ(f->pic1Links->Top(), 0.0f);
  mouse(f->pic1Links, QEvent::MouseButtonRelease, {60, 100}, Qt::LeftButton, Qt::NoButton);
  EXPECT_TRUE(f->Timer1.Enabled());
}

TEST_F(Vertikal, HotspotMarkersAndPopup) {
  std::string hot;
  for (int k = 0; k < 10; ++k)
    hot += (k ? "|" : "") + std::to_string(k) + "#" + std::to_string(50 * k) + "#4#" +
           (k < 3 ? "Text " + std::to_string(k + 1) : "");
  ASSERT_TRUE(start(900, 5000, 'K', hot));
  // The picture's top in view, as at the start: a tick of a slow run would
  // move it, and the popup keeps inside what the window shows.
  f->Timer1.setEnabled(false);
  f->pic1Links->setTop(0);
  EXPECT_FALSE(f->Command5->isHidden());
  EXPECT_EQ(f->Command5->toolTip(), "Hotspots anzeigen, Anzahl: 3");
  EXPECT_EQ(f->lblHot[0]->Caption(), "(1)");
  EXPECT_EQ(f->lblHot[9]->Caption(), "(10)");
  EXPECT_TRUE(f->lblHot[0]->font().bold());
  EXPECT_FLOAT_EQ(f->lblHot[2]->Left(), 100.0f);

  QTest::mouseClick(f->Command5, Qt::LeftButton);
  int shown = 0;
  for (tk::Label* m : f->lblHot)
    shown += !m->isHidden();
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(f->Command5->toolTip(), "Hotspots verbergen");

  mouse(f->lblHot[1], QEvent::MouseMove, {2, 2}, Qt::NoButton, Qt::NoButton);
  EXPECT_FALSE(f->Shape2->isHidden());
  EXPECT_EQ(f->txtHot->Caption(), "Text 2");
  EXPECT_FLOAT_EQ(f->Shape2->Top(), 0.0f);
  EXPECT_FLOAT_EQ(f->txtHot->Top(), 4.0f);
  mouse(f->pic1Links, QEvent::MouseMove, {500, 900}, Qt::NoButton, Qt::NoButton);
  EXPECT_TRUE(f->Shape2->isHidden());

  f->slider2->setValue(80);
  for (tk::Label* m : f->lblHot)
    EXPECT_TRUE(m->isHidden());
  EXPECT_EQ(f->Command5->toolTip(), "Hotspots anzeigen");
  EXPECT_FLOAT_EQ(f->lblHot[2]->Left(), 100.0f * 0.8f);  // on its point at 80 %
}

// A popup never leaves the window: a long text is wrapped wider, one too
// long for that scrolls with the wheel, and one opened low on the picture
// moves up into the window.
TEST_F(Vertikal, APopupNeverLeavesTheWindow) {
  const struct Case {
    const char* name;
    QSize window;
    size_t chars;
    int top;  // marker 1's top in the picture
  } cases[] = {
      {"2330 characters, 1366 x 768", {1366, 768}, 2330, 4},
      {"2330 characters, 1920 x 1080", {1920, 1080}, 2330, 4},
      {"at the window's bottom, 1366 x 768", {1366, 768}, 2330, 700},
      {"20000 characters, 1366 x 768", {1366, 768}, 20000, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = uitest::long_text(c.chars);
    std::string hot;
    for (int k = 0; k < 10; ++k)
      hot += (k ? "|" : "") + std::to_string(k) + "#" + std::to_string(50 + 50 * k) + "#" +
             std::to_string(c.top) + "#" + text;
    ASSERT_TRUE(start(900, 5000, 'K', hot));
    f->resize(c.window);
    QCoreApplication::processEvents();
    QTest::mouseClick(f->Command5, Qt::LeftButton);
    mouse(f->lblHot[0], QEvent::MouseMove, {2, 2}, Qt::NoButton, Qt::NoButton);
    ASSERT_FALSE(f->Shape2->isHidden());
    EXPECT_GT(f->txtHot->Width(), 144.0f);
    EXPECT_EQ(f->txtHot->scrolls(), c.chars > 10000);
    const int size = f->slider2->Value();
    uitest::expect_popup_shown(f->Shape2, f->txtHot, [&] { return f->slider2->Value() == size; });
    form.reset();
  }
}

TEST_F(Vertikal, LowPictureStartsFillingTheDisplayWithMarkersOnTheirPoints) {
  // 800 x 530 in a display 1060 high: size 200 .. 400, starting at 200.
  std::string hot;
  for (int k = 0; k < 10; ++k)
    hot += (k ? "|" : "") + std::to_string(k) + "#" + std::to_string(50 * k) + "#40#" +
           (k < 2 ? "Text " + std::to_string(k + 1) : "");
  ASSERT_TRUE(start(800, 530, 'K', hot));
  EXPECT_EQ(f->slider2->Value(), 200);
  EXPECT_EQ(f->Label3->Caption(), "200 %");
  EXPECT_FLOAT_EQ(f->pic1Links->Height(), 1060.0f);
  f->slider2->setValue(300);
  QTest::mouseClick(f->Command5, Qt::LeftButton);  // cannot reach 100: back to 200
  EXPECT_EQ(f->slider2->Value(), 200);
  EXPECT_FALSE(f->lblHot[0]->isHidden());
  EXPECT_FALSE(f->lblHot[1]->isHidden());
  for (size_t k = 0; k < 10; ++k) {
    EXPECT_FLOAT_EQ(f->lblHot[k]->Left(), 100.0f * static_cast<float>(k)) << k;
    EXPECT_FLOAT_EQ(f->lblHot[k]->Top(), 80.0f) << k;
  }
}

TEST_F(Vertikal, BareStubEndsWithTheMessage) {
  form::ViewerEnv env;
  env.own_file = payload::OwnFile::at(QFile::encodeName(write_file("Turm", "no package here")));
  env.screen_height = 1080;
  QString title;
  env.error_box = [&](const QString& t, const QString&) { title = t; };
  form = std::make_unique<vertikal::frmViewerVertikal>(env);
  EXPECT_FALSE(form->Form_Load());
  EXPECT_EQ(title, "Turm");
  EXPECT_FALSE(form->isVisible());
}
