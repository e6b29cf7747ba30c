// Hotspot markers and the info popup of the wide viewer (offscreen).
#include <QMouseEvent>
#include <QTest>

#include "ui_fixtures.h"

using uitest::image_bytes;
using uitest::Package;
using uitest::ViewerFixture;

namespace {

const QString kHide = QStringLiteral("Hotspots verbergen");

void move_over(QWidget* w, QPoint at = {3, 3}) {
  QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

// Ten records; texts[k] empty means no info text.
std::string records(const std::vector<std::string>& texts, int top = 30) {
  std::string s;
  for (size_t k = 0; k < 10; ++k)
    s += (k ? "|" : "") + std::to_string(k) + "#" + std::to_string(100 + 200 * k) + "#" +
         std::to_string(top) + "#" + (k < texts.size() ? texts[k] : "");
  return s;
}

class ViewerHotspots : public ViewerFixture {
 protected:
  void start(int w, int h, const std::string& hot) {
    Package p;
    p.picture = image_bytes(w, h);
    p.hotspots = hot;
    ASSERT_TRUE(load(p));
    f = form.get();
  }
  int shown() const {
    int n = 0;
    for (size_t i = 0; i < 10; ++i) {
      EXPECT_EQ(f->lblHot[i]->isHidden(), f->lblHotR[i]->isHidden()) << i;
      n += !f->lblHot[i]->isHidden();
    }
    return n;
  }
  viewer::frmViewer* f = nullptr;
};

}  // namespace

TEST_F(ViewerHotspots, MarkersPlacedNumberedAndToggled) {
  start(4000, 600, records({"eins", "zwei", "drei"}));
  EXPECT_FALSE(f->Command3->isHidden());
  EXPECT_EQ(f->Command3->toolTip(), "Hotspots anzeigen, Anzahl: 3");
  for (size_t k = 0; k < 10; ++k) {
    EXPECT_EQ(f->lblHot[k]->Caption(), QString("[%1]").arg(k + 1));
    EXPECT_FLOAT_EQ(f->lblHot[k]->Left(), 100.0f + 200 * k);
    EXPECT_FLOAT_EQ(f->lblHotR[k]->Top(), 30.0f);
    EXPECT_EQ(f->lblHot[k]->parentWidget(), f->pic1Links);
    EXPECT_EQ(f->lblHotR[k]->parentWidget(), f->pic2Rechts);
  }
  EXPECT_EQ(shown(), 0);

  QTest::mouseClick(f->Command3, Qt::LeftButton);
  EXPECT_EQ(shown(), 3);
  EXPECT_FALSE(f->lblHot[2]->isHidden());
  EXPECT_TRUE(f->lblHot[3]->isHidden());
  EXPECT_EQ(f->Command3->toolTip(), kHide);

  QTest::mouseClick(f->Command3, Qt::LeftButton);
  EXPECT_EQ(shown(), 0);
  EXPECT_EQ(f->Command3->toolTip(), "Hotspots anzeigen, Anzahl: 3");
}

TEST_F(ViewerHotspots, ShowingResetsTheSizeAndSizeChangesHideThem) {
  start(4000, 600, records({"eins", "", "", "", "", "zwei"}));
  f->slider2->setValue(150);  // first change: label only
  f->slider2->setValue(140);
  ASSERT_FLOAT_EQ(f->pic1Links->Width(), 5600.0f);
  QTest::mouseClick(f->Command3, Qt::LeftButton);
  EXPECT_EQ(f->slider2->Value(), 100);
  EXPECT_FLOAT_EQ(f->pic1Links->Width(), 4000.0f);
  EXPECT_EQ(shown(), 2);
  EXPECT_FALSE(f->lblHot[5]->isHidden());

  f->slider2->setValue(120);
  EXPECT_EQ(shown(), 0);
  EXPECT_EQ(f->Command3->toolTip(), "Hotspots anzeigen");
  QTest::mouseClick(f->Command3, Qt::LeftButton);
  EXPECT_EQ(f->slider2->Value(), 100);
  EXPECT_EQ(shown(), 2);
  EXPECT_EQ(f->Command3->toolTip(), kHide);
}

TEST_F(ViewerHotspots, MarkersSitOnTheirPointsAtEverySize) {
  // An H click that cannot bring the size to 100: a minimum above 100
  // (800 x 600 on a 1920 screen: 240 .. 480) and a maximum below it
  // (20000 x 1200: 10 .. 81). Every marker shows, on both copies, with its
  // top-left corner on its point of the picture as shown.
  struct Case {
    const char* name;
    int w, h;
    int before, after;  // the size before the click, and after it
  };
  const Case cases[] = {{"minimum above 100", 800, 600, 320, 240},
                        {"maximum below 100", 20000, 1200, 50, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.w, c.h, records({"eins", "zwei", "drei"}));
    auto on_points = [&](int percent) {
      const float sx = f->pic1Links->Width() / static_cast<float>(c.w);
      const float sy = f->pic1Links->Height() / static_cast<float>(c.h);
      EXPECT_NEAR(sx, percent / 100.0f, 0.5f / static_cast<float>(c.w));
      for (size_t k = 0; k < 10; ++k)
        for (tk::Label* m : {f->lblHot[k], f->lblHotR[k]}) {
          EXPECT_FLOAT_EQ(m->Left(), (100.0f + 200.0f * static_cast<float>(k)) * sx) << k;
          EXPECT_FLOAT_EQ(m->Top(), 30.0f * sy) << k;
          EXPECT_EQ(m->pos(), QPoint(qRound(m->Left()), qRound(m->Top()))) << k;
        }
    };
    ASSERT_TRUE(f->slider2->setValue(c.before));  // a size change: markers follow
    on_points(c.before);
    QTest::mouseClick(f->Command3, Qt::LeftButton);
    EXPECT_EQ(f->slider2->Value(), c.after);
    EXPECT_EQ(shown(), 3);
    EXPECT_EQ(f->Command3->toolTip(), kHide);
    on_points(c.after);
    form->close();
  }
}

TEST_F(ViewerHotspots, PopupOpensStaysAndCloses) {
  start(4000, 600, records({"Der höchste Gipfel im Tal", "Zweiter"}, 4));
  f->resize(1920, 1080);  // the whole height of the picture in the window
  QTest::mouseClick(f->Command3, Qt::LeftButton);
  move_over(f->lblHot[0]);
  ASSERT_FALSE(f->Shape2->isHidden());
  EXPECT_FALSE(f->txtHot->isHidden());
  EXPECT_TRUE(f->Shape2R->isHidden());  // the other copy's popup is its own
  EXPECT_EQ(f->txtHot->Caption(), QString::fromUtf8("Der höchste Gipfel im Tal"));
  EXPECT_FLOAT_EQ(f->txtHot->Width(), 144.0f);
  EXPECT_FLOAT_EQ(f->Shape2->Top(), 0.0f);  // marker top 4
  EXPECT_FLOAT_EQ(f->txtHot->Top(), 4.0f);
  EXPECT_FLOAT_EQ(f->txtHot->Left(), f->Shape2->Left() + 4);
  EXPECT_FLOAT_EQ(f->Shape2->Height(), f->txtHot->Height() + 8);

  move_over(f->lblHot[1]);  // open popups keep their text
  EXPECT_EQ(f->txtHot->Caption(), QString::fromUtf8("Der höchste Gipfel im Tal"));
  move_over(f->txtHot);  // the text keeps its own mouse moves
  EXPECT_FALSE(f->Shape2->isHidden());

  move_over(f->pic1Links, {2000, 300});  // on over the picture: closed
  EXPECT_TRUE(f->Shape2->isHidden());
  EXPECT_TRUE(f->txtHot->isHidden());

  move_over(f->lblHotR[1]);
  EXPECT_EQ(f->txtHotR->Caption(), "Zweiter");
  EXPECT_FLOAT_EQ(f->txtHotR->Width(), 137.0f);
  QTest::mouseDClick(f->txtHotR, Qt::LeftButton);
  EXPECT_TRUE(f->Shape2R->isHidden());
  EXPECT_TRUE(f->txtHotR->isHidden());
  move_over(f->lblHotR[1]);
  EXPECT_FALSE(f->Shape2R->isHidden());
}

// A popup never leaves the window (a maximised one is the screen): a long
// text is wrapped wider, one too long for that scrolls with the wheel; near
// the bottom or the right edge it moves in.
TEST_F(ViewerHotspots, APopupNeverLeavesTheWindow) {
  const struct Case {
    const char* name;
    QSize window;
    size_t chars;
    int top;  // the markers' top
    int k;    // which marker
  } cases[] = {
      {"2330 characters, 1366 x 768", {1366, 768}, 2330, 30, 0},
      {"2330 characters near the bottom, 1366 x 768", {1366, 768}, 2330, 740, 5},
      {"2330 characters, 1920 x 1080", {1920, 1080}, 2330, 30, 0},
      {"20000 characters, 1366 x 768", {1366, 768}, 20000, 30, 0},
      {"20000 characters near the right edge, 1920 x 1080", {1920, 1080}, 20000, 740, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> texts(10, uitest::long_text(c.chars));
    start(4000, 760, records(texts, c.top));  // on 768 lines, partly behind the tool bar
    f->showNormal();
    f->resize(c.window);
    QCoreApplication::processEvents();
    QTest::mouseClick(f->Command3, Qt::LeftButton);
    move_over(f->lblHot[static_cast<size_t>(c.k)]);
    ASSERT_FALSE(f->Shape2->isHidden());
    EXPECT_EQ(f->txtHot->Caption(), QString::fromStdString(uitest::long_text(c.chars)));
    EXPECT_GT(f->txtHot->Width(), 144.0f);  // wrapped wider
    EXPECT_EQ(f->txtHot->scrolls(), c.chars > 10000);
    const int size = f->slider2->Value();
    uitest::expect_popup_shown(f->Shape2, f->txtHot, [&] { return f->slider2->Value() == size; },
                               f->Picture4);
    form->close();
  }
  // A text that fits is as wide as ever.
  start(4000, 700, records({"kurz"}));
  f->showNormal();
  f->resize(1366, 768);
  QTest::mouseClick(f->Command3, Qt::LeftButton);
  move_over(f->lblHot[0]);
  EXPECT_FLOAT_EQ(f->txtHot->Width(), 144.0f);
  EXPECT_FALSE(f->txtHot->scrolls());
}

TEST_F(ViewerHotspots, TextsShownAsTheirCharacters) {
  struct Case {
    const char* name;
    std::string bytes;
    QString shown;
  };
  const Case cases[] = {
      {"windows-1252", "\xE4 \xF6 \xFC \xDF", QString::fromUtf8("ä ö ü ß")},
      {"utf-8", "\xC3\xA4 \xC3\xB6 \xC3\xBC \xC3\x9F", QString::fromUtf8("ä ö ü ß")},
      {"markup", "<b>x</b>", QStringLiteral("<b>x</b>")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(4000, 600, records({c.bytes}));
    QTest::mouseClick(f->Command3, Qt::LeftButton);
    move_over(f->lblHot[0]);
    EXPECT_EQ(f->txtHot->Caption(), c.shown);
    EXPECT_EQ(f->txtHot->textFormat(), Qt::PlainText);
    form->close();
  }
}
