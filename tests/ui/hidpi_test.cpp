// Both viewers at the device pixel ratio the run is given (QT_SCALE_FACTOR;
// CTest runs this program at 1, 1.5 and 2): the picture pixel for pixel in
// device pixels, the copies without a seam, the motion and a drag in device
// pixels, the markers on their points, sizes taken from the screen in device
// pixels (offscreen).
#include <QBuffer>
#include <QFile>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <string>

#include "frmViewerVertikal.h"
#include "picture_view.h"
#include "ui_fixtures.h"
#include "werkstatt_window.h"

using uitest::Package;

namespace {

// A picture whose every pixel says where it is: 1-pixel black and white
// checks in blue, its column and row in red and green.
QRgb checker(int x, int y) { return qRgb((x * 5) % 256, (y * 7) % 256, (x + y) % 2 ? 255 : 0); }

std::string checker_png(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.setPixel(x, y, checker(x, y));
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return out.toStdString();
}

double scale_factor() {
  bool ok = false;
  const double f = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
  return ok ? f : 1.0;
}

// The window as the screen shows it, in device pixels.
QImage device_shot(QWidget* window) {
  return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Every device pixel of `shot` in `rows` x [from, to) shows the picture
// pixel (x - left) mod w, y - top. Returns the first that does not, if any.
std::string wrong_pixel(const QImage& shot, int left, int top, int w, int from, int to,
                        int row_from, int row_to) {
  for (int y = std::max(0, row_from); y < std::min(shot.height(), row_to); ++y)
    for (int x = std::max(0, from); x < std::min(shot.width(), to); ++x) {
      const int px = ((x - left) % w + w) % w;
      if (shot.pixel(x, y) != checker(px, y - top))
        return "device pixel " + std::to_string(x) + "," + std::to_string(y) + " is not picture pixel " +
               std::to_string(px) + "," + std::to_string(y - top);
    }
  return {};
}

// A control's top left in device pixels of its window.
QPointF device_at(const QWidget* w, double r) {
  return QPointF(w->mapTo(w->window(), QPoint())) * r;
}

// Sends a mouse event to `w` at `at` (its logical pixels).
void mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

constexpr int kW = 301, kH = 97;  // odd on purpose

class WideHiDpi : public uitest::ViewerFixture {
 protected:
  double r = 1;
  viewer::frmViewer* f = nullptr;

  // The checker picture, two records with text at (0,5) and (20,5); a
  // screen narrower than the picture, so that it starts at 100 %.
  void SetUp() override {
    ViewerFixture::SetUp();
    Package p;
    p.picture = checker_png(kW, kH);
    p.hotspots = uitest::ten_records(2);
    ASSERT_TRUE(load(p, 200));
    f = form.get();
    r = f->devicePixelRatioF();
    f->Timer1.setEnabled(false);
    QCoreApplication::processEvents();
  }

  // Both copies as drawn, checked pixel by pixel, and edge to edge.
  void expect_copies_exact(const char* when) {
    SCOPED_TRACE(when);
    const QRect c1 = f->pic1Links->deviceRect(), c2 = f->pic2Rechts->deviceRect();
    ASSERT_EQ(c1.size(), QSize(kW, kH));
    ASSERT_EQ(c2.size(), QSize(kW, kH));
    EXPECT_EQ(std::abs(c2.left() - c1.left()), kW) << "the copies meet edge to edge";
    EXPECT_EQ(c2.top(), c1.top());
    const int left = std::min(c1.left(), c2.left());
    EXPECT_EQ(wrong_pixel(device_shot(f), c1.left(), c1.top(), kW, left, left + 2 * kW,
                          c1.top(), c1.bottom() + 1),
              "");
  }
};

}  // namespace

TEST(HiDpiRun, RatioAndScreenInDevicePixels) {
  ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
  const double r = QGuiApplication::primaryScreen()->devicePixelRatio();
  EXPECT_DOUBLE_EQ(r, scale_factor());
  // The screen's size as the viewers take it: its own pixels at any ratio.
  const form::ViewerEnv env = form::system_env();
  const QSize logical = QGuiApplication::primaryScreen()->geometry().size();
  EXPECT_EQ(env.screen_width, std::lround(logical.width() * r));
  EXPECT_EQ(env.screen_height, std::lround(logical.height() * r));
}

TEST_F(WideHiDpi, CopiesPixelForPixelWithoutSeamWhileMoving) {
  EXPECT_EQ(f->slider2->Value(), 100);
  EXPECT_FLOAT_EQ(f->pic1Links->Width(), kW);
  EXPECT_FLOAT_EQ(f->pic1Links->Height(), kH);
  expect_copies_exact("at the start");

  // A tick moves the picture as far on the screen as at ratio 1: one
  // logical pixel, r device pixels.
  for (int i = 1; i <= 5; ++i) {
    const float before = f->pic1Links->Left();
    f->Timer1_Timer();
    EXPECT_FLOAT_EQ(f->pic2Rechts->Left() - f->pic1Links->Left(), kW);
    if (f->pic1Links->Left() < before) {  // not the tick on which only the partner jumps
      EXPECT_NEAR(before - f->pic1Links->Left(), r, 1.0 / 16);
    }
    expect_copies_exact(("after tick " + std::to_string(i)).c_str());
  }
  // Places between device pixels, and the copies swapped by the wrap.
  for (float left : {-0.5f, 2.5f, 7.25f, -150.75f}) {
    f->pic1Links->setLeft(left);
    f->Timer1_Timer();
    expect_copies_exact(("from left " + std::to_string(left)).c_str());
  }
  // Going right, and at a soft pan's odd step.
  f->Option1[1]->setValue(true);
  f->Timer1.setEnabled(false);
  f->scroll_step = 3.3f;
  for (int i = 0; i < 3; ++i)
    f->Timer1_Timer();
  expect_copies_exact("to the right at 3.3 pixels a tick");
}

TEST_F(WideHiDpi, DragMovesExactlyWithThePointer) {
  const QPointF at(40.5, 20);  // logical pixels in the first copy
  mouse(f->pic1Links, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  const QPointF grip = QPointF(f->pic1Links->deviceOrigin());
  const QPointF pointer = device_at(f->pic1Links, r) + at * r;
  mouse(f->pic1Links, QEvent::MouseMove, at + QPointF(7, 3), Qt::NoButton, Qt::LeftButton);
  // The point pressed is still under the pointer, to the device pixel.
  const QPointF moved = QPointF(f->pic1Links->deviceOrigin()) - grip;
  EXPECT_NEAR(moved.x(), 7 * r, 0.5);
  EXPECT_NEAR(moved.y(), 3 * r, 0.5);
  const QPointF pointer_now = pointer + QPointF(7, 3) * r;
  const QPointF picture_point = pointer_now - QPointF(f->pic1Links->deviceOrigin());
  EXPECT_NEAR(picture_point.x(), (pointer - grip).x(), 0.5);
  EXPECT_NEAR(picture_point.y(), (pointer - grip).y(), 0.5);
  mouse(f->pic1Links, QEvent::MouseButtonRelease, at + QPointF(7, 3), Qt::LeftButton, Qt::NoButton);
  f->Timer1.setEnabled(false);
  expect_copies_exact("after the drag");
}

TEST_F(WideHiDpi, MarkersSitOnTheirPoints) {
  f->Command3->setValue(true);
  ASSERT_FALSE(f->lblHot[1]->isHidden());
  auto expect_on_points = [this](const char* when) {
    SCOPED_TRACE(when);
    const tk::PictureBox* copies[] = {f->pic1Links, f->pic2Rechts};
    const form::Markers* groups[] = {&f->lblHot, &f->lblHotR};
    for (int c = 0; c < 2; ++c)
      for (int k : {0, 1}) {
        // A control goes to the nearest logical pixel: within half of one.
        const QPointF point = QPointF(copies[c]->deviceOrigin()) + QPointF(20 * k, 5);
        const QPointF marker = device_at((*groups[c])[static_cast<size_t>(k)], r);
        EXPECT_NEAR(marker.x(), point.x(), r / 2 + 1e-9) << "marker " << k + 1;
        EXPECT_NEAR(marker.y(), point.y(), r / 2 + 1e-9) << "marker " << k + 1;
      }
  };
  expect_on_points("at the start");
  for (int i = 0; i < 3; ++i)
    f->Timer1_Timer();
  expect_on_points("after three ticks");
  f->pic1Links->Move(-120.5f, 3.5f);
  f->Timer1_Timer();
  expect_on_points("after a drag and a tick");

  // The info popup opens beside its marker, in the control layer's pixels.
  f->lblHot_MouseMove(1);
  ASSERT_FALSE(f->Shape2->isHidden());
  const QPointF frame = device_at(f->Shape2, r), marker = device_at(f->lblHot[1], r);
  const double frame_w = f->Shape2->width() * r;
  const double copy_right = f->pic1Links->deviceRect().right() + 1;
  if (marker.x() + frame_w <= copy_right)
    EXPECT_NEAR(frame.x(), marker.x(), r / 2 + 1e-9);
  else  // pushed back from the copy's right edge
    EXPECT_NEAR(frame.x() + frame_w, copy_right, r / 2 + 1e-9);
  EXPECT_NEAR(frame.y(), std::max(marker.y() - 10 * r, device_at(f->pic1Links, r).y()), r + 1e-9);
  EXPECT_EQ(f->txtHot->pos() - f->Shape2->pos(), QPoint(4, 4));
}

TEST_F(WideHiDpi, SizeRangeFromTheScreenInDevicePixels) {
  // A maximised window fills the screen: its view is as wide as the screen
  // in device pixels, which is what the size bar measures against.
  const form::ViewerEnv env = form::system_env();
  f->setGeometry(f->screen()->geometry());
  QCoreApplication::processEvents();
  EXPECT_FLOAT_EQ(f->picHintergrund->Width(), static_cast<float>(env.screen_width));
  // A picture twice the screen's width fills it at 50 % whatever the ratio.
  Package p;
  p.picture = uitest::image_bytes(2 * env.screen_width, 40);
  ASSERT_TRUE(load(p, env.screen_width));
  EXPECT_EQ(form->slider2->Min(), 50);
  EXPECT_EQ(form->slider2->Value(), 100);
  // Half the screen's width: it starts at 200 %, twice its device size.
  p.picture = uitest::image_bytes(env.screen_width / 2, 40);
  ASSERT_TRUE(load(p, env.screen_width));
  EXPECT_EQ(form->slider2->Min(), 200);
  EXPECT_FLOAT_EQ(form->pic1Links->Width(), static_cast<float>(env.screen_width));
}

// ---- the tall viewer -------------------------------------------------------

namespace {

class TallHiDpi : public uitest::TempDirFixture {
 protected:
  std::unique_ptr<vertikal::frmViewerVertikal> form;
  vertikal::frmViewerVertikal* f = nullptr;
  double r = 1;

  void TearDown() override {
    form.reset();
    TempDirFixture::TearDown();
  }
  bool load(const std::string& picture, int screen_height, const std::string& hot = {}) {
    Package p;
    p.picture = picture;
    p.hotspots = hot;
    form::ViewerEnv env;
    env.own_file = payload::OwnFile::at(QFile::encodeName(write_file("Turm", p.bytes())));
    env.screen_width = 1920;
    env.screen_height = screen_height;
    env.error_box = [](const QString&, const QString&) {};
    env.info_box = env.error_box;
    form.reset();
    form = std::make_unique<vertikal::frmViewerVertikal>(env);
    f = form.get();
    const bool ok = form->Form_Load();
    r = f->devicePixelRatioF();
    return ok;
  }
};

}  // namespace

TEST_F(TallHiDpi, PicturePixelForPixelWhileMoving) {
  // Tall and narrow, on a screen lower than the picture: 100 %.
  ASSERT_TRUE(load(checker_png(kH, kW), 100, uitest::ten_records(2)));
  f->Timer1.setEnabled(false);
  EXPECT_EQ(f->slider2->Value(), 100);
  for (int i = 0; i <= 8; ++i) {
    SCOPED_TRACE("tick " + std::to_string(i));
    const QRect d = f->pic1Links->deviceRect();
    ASSERT_EQ(d.size(), QSize(kH, kW));
    if (i == 4)  // the markers over the picture from here on
      f->Command5->setValue(true);
    if (i < 4) {
      EXPECT_EQ(wrong_pixel(device_shot(f), d.left(), d.top(), kH, d.left(), d.right() + 1,
                            std::max(d.top(), f->picHintergrund->deviceRect().top()),
                            std::min(d.bottom(), f->picHintergrund->deviceRect().bottom()) + 1),
                "");
    } else {  // marker (2) on its point (20, 5)
      ASSERT_FALSE(f->lblHot[1]->isHidden());
      const QPointF marker = device_at(f->lblHot[1], r);
      EXPECT_NEAR(marker.x(), d.left() + 20, r / 2 + 1e-9);
      EXPECT_NEAR(marker.y(), d.top() + 5, r / 2 + 1e-9);
    }
    const float before = f->pic1Links->Top();
    f->Timer1_Timer();
    EXPECT_NEAR(std::abs(f->pic1Links->Top() - before), r, 1.0 / 16);
  }
}

TEST_F(TallHiDpi, DisplayHeightInDevicePixels) {
  // The display height the size bar measures against is the view's height
  // in device pixels when the window fills the screen.
  const form::ViewerEnv env = form::system_env();
  ASSERT_TRUE(load(uitest::image_bytes(40, 4000), env.screen_height));
  QCoreApplication::processEvents();
  const QRect screen = f->screen()->geometry();
  f->setGeometry(screen);
  QCoreApplication::processEvents();
  const int avail = f->picHintergrund->deviceRect().height();
  ASSERT_GT(avail, 100);
  EXPECT_EQ(avail, env.screen_height - f->picHintergrund->deviceRect().top() -
                       tk::to_device(f->Picture1->Height(), r));
  // A picture half that high starts filling it, at 200 %.
  ASSERT_TRUE(load(uitest::image_bytes(40, avail / 2), env.screen_height));
  EXPECT_EQ(f->slider2->Value(), std::lround(100.0 * avail / (avail / 2)));
  EXPECT_NEAR(f->pic1Links->Height(), avail, 1);
}

// The Werkstatt: at 100 % every screen pixel of the view shows its picture
// pixel, and a click places the hotspot on the picture pixel that the
// screen shows under the pointer (at 100 % and zoomed in), its marker on
// that pixel's corner within half a logical pixel.
TEST(WerkstattHiDpi, PicturePixelForPixelAndAClickOnThePixelUnderThePointer) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const auto& [name, bytes] : {std::pair{"wide", std::string("wide viewer")},
                                    std::pair{"tall", std::string("tall viewer")},
                                    std::pair{"pic.png", checker_png(kW, kH)}}) {
    QFile f(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }
  werkstatt::FileStubs stubs(dir.filePath("wide"), dir.filePath("tall"));
  werkstatt::WindowEnv env;
  env.stubs = &stubs;
  env.error_box = [](const QString& t) { ADD_FAILURE() << t.toStdString(); };
  werkstatt::WerkstattWindow w(env);
  w.resize(1200, 500);  // the picture zoomed in still fits the view
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QSignalSpy loaded(&w, &werkstatt::WerkstattWindow::loaded);
  w.open_file(dir.filePath("pic.png"));
  ASSERT_TRUE(loaded.wait(10000));
  werkstatt::PictureView* v = w.view();
  QWidget* port = v->viewport();
  const double r = w.devicePixelRatioF();
  EXPECT_NEAR(r, scale_factor(), 1e-9);
  // Fitted to the view's screen pixels.
  EXPECT_NEAR(v->zoom() * kW, tk::to_device(port->width(), r), 1.0);

  for (int steps : {0, 4}) {
    SCOPED_TRACE(steps);
    for (int i = 0; i < werkstatt::kSlots; ++i)  // no marker over the picture
      w.model().remove(i);
    v->actual_size();
    v->zoom_by(steps);
    QCoreApplication::processEvents();
    const double z = v->zoom();
    if (steps == 0) {
      EXPECT_EQ(z, 1.0);
    }
    // Clicks on whole and fractional logical points inside the picture.
    for (const QPointF frac : {QPointF(0.1, 0.2), QPointF(0.37, 0.61), QPointF(0.83, 0.9)}) {
      // As the screen shows it now (the list beside it grows with each
      // hotspot, which may move the picture).
      QCoreApplication::processEvents();
      const int slot = w.model().next_free();
      const QImage shot = device_shot(&w);
      // The picture's top left in device pixels of the window.
      const QPointF o = device_at(port, r) + v->to_view({0, 0}) * r;
      const int left = int(std::lround(o.x())), top = int(std::lround(o.y()));
      EXPECT_NEAR(o.x(), left, 1e-6);
      EXPECT_NEAR(o.y(), top, 1e-6);
      if (z == 1.0 && slot == 0) {
        EXPECT_EQ(wrong_pixel(shot, left, top, kW, left, left + kW, top, top + kH), "");
      }
      const QPointF at = v->to_view({frac.x() * kW, frac.y() * kH}) + QPointF(0.25, 0.5);
      mouse(port, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
      mouse(port, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
      ASSERT_TRUE(w.model().slot(slot).used);
      const int x = int(w.model().slot(slot).x), y = int(w.model().slot(slot).y);
      const QPointF pointer = device_at(port, r) + at * r;
      const QPoint under(int(std::floor(pointer.x())), int(std::floor(pointer.y())));
      EXPECT_EQ(shot.pixel(under), checker(x, y))
          << "clicked device pixel " << under.x() << "," << under.y() << " placed " << x << "," << y;
      QCoreApplication::processEvents();
      const QPointF corner = device_at(port, r) + v->to_view({double(x), double(y)}) * r;
      const QPointF marker = device_at(v->marker(slot), r);
      EXPECT_NEAR(marker.x(), corner.x(), r / 2 + 1e-9);
      EXPECT_NEAR(marker.y(), corner.y(), r / 2 + 1e-9);
    }
  }

  // The wheel zooms around the pointer: the picture point under it stays
  // (across: the picture is wider than the view by now).
  v->zoom_by(5);
  ASSERT_GT(v->zoom() * kW, tk::to_device(port->width(), r));
  const QPointF at = v->to_view({kW * 0.3, kH * 0.6}) + QPointF(0.5, 0);
  const double before = v->to_picture(at).x(), zoom = v->zoom();
  QWheelEvent wheel(at, port->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(port, &wheel);
  EXPECT_GT(v->zoom(), zoom);
  EXPECT_NEAR(v->to_picture(at).x(), before, 0.5 / v->zoom() + 1e-9);
}
