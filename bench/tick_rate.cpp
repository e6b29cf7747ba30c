// Ticks delivered per second at several speeds, and the processor time the
// viewer spends per second of movement, for an 8000 x 1000 panorama in a
// maximised window. Run on a real X server (bench/run.sh starts Xvfb).
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

#include "frmViewer.h"

namespace {

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::string package(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  QPainter p(&img);
  for (int x = 0; x < w; x += 40)
    p.fillRect(x, 0, 40, h, QColor::fromHsv((x / 40 * 37) % 360, 120, 200));
  p.end();
  QByteArray jpg;
  QBuffer buf(&jpg);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "JPEG", 85);
  return "stub{*pano*}" + jpg.toStdString() + "{*hotspots*}K";
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QTemporaryDir dir;
  qputenv("TMPDIR", QFile::encodeName(dir.path()));
  const QString exe = dir.path() + "/Bench";
  {
    QFile f(exe);
    f.open(QIODevice::WriteOnly);
    const std::string b = package(8000, 1000);
    f.write(b.data(), static_cast<qint64>(b.size()));
  }
  viewer::ViewerEnv env = viewer::system_env();
  env.exe_path = exe;
  viewer::frmViewer form(env);
  if (!form.Form_Load()) {
    std::fprintf(stderr, "the window did not start\n");
    return 1;
  }
  long ticks = 0;
  form.Timer1.onTimer = [&] {
    ++ticks;
    form.Timer1_Timer();
  };
  auto run = [&](int seconds) {
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
  };
  run(1);  // settle: window mapped and painted
  std::printf("window %dx%d, picture 8000x1000\n", form.width(), form.height());

  std::printf("%-12s %12s %14s %12s\n", "interval", "asked/s", "delivered/s", "cpu %");
  struct Speed {
    const char* name;
    int slider;  // -1: design interval (25 ms)
  };
  for (const Speed s : {Speed{"25 ms", -1}, Speed{"10 ms", 91}, Speed{"1 ms", 100}}) {
    if (s.slider > 0)
      form.slider1->setValue(s.slider);
    const int interval = form.Timer1.Interval();
    ticks = 0;
    const double cpu0 = cpu_seconds();
    QElapsedTimer t;
    t.start();
    run(5);
    const double secs = t.elapsed() / 1000.0;
    const double cpu = cpu_seconds() - cpu0;
    std::printf("%-12s %12.0f %14.1f %11.1f%%\n", s.name, 1000.0 / interval, ticks / secs,
                100.0 * cpu / secs);
  }
  return 0;
}
