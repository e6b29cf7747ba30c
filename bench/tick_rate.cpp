// Ticks delivered per second at several speeds, and the processor time the
// viewer spends per second of movement, for an 8000 x 1000 panorama in a
// maximised window. Run on a real X server (bench/run.sh starts Xvfb).
#include <QApplication>
#include <QElapsedTimer>
#include <QStyleFactory>

#include <cstdio>

#include "bench_util.h"

int main(int argc, char** argv) {
  form::return_big_blocks();  // as the programs do
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  bench::Viewer v;
  if (!v.start(bench::package(8000, 1000))) {
    std::fprintf(stderr, "the window did not start\n");
    return 1;
  }
  viewer::frmViewer& form = *v.form;
  long ticks = 0;
  form.Timer1.onTimer = [&] {
    ++ticks;
    form.Timer1_Timer();
  };
  bench::run_for(1000);  // settle: window mapped and painted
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
    const double cpu0 = bench::cpu_seconds();
    QElapsedTimer t;
    t.start();
    bench::run_for(5000);
    const double secs = t.elapsed() / 1000.0;
    const double cpu = bench::cpu_seconds() - cpu0;
    std::printf("%-12s %12.0f %14.1f %11.1f%%\n", s.name, 1000.0 / interval, ticks / secs,
                100.0 * cpu / secs);
  }
  return 0;
}
