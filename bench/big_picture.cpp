// A big panorama in a viewer: the time from the process's start to the first
// frame that shows the picture, the peak resident memory then, and for a
// picture that may be resized the time of single size changes (the picture
// made anew at that size and re-laid) with the peak after them.
//
//   bench_big_picture --make-jpeg FILE   writes a 15000 x 2000 panorama as a JPEG
//   bench_big_picture PACKAGE            measures on a packed wide viewer file
//   bench_big_picture --tall PACKAGE     the same in the tall viewer
//
// Run it as its own process so that its start and its peak memory are the
// viewer's (bench/run.sh does).
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QStyleFactory>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bench_util.h"
#include "frmViewerVertikal.h"

namespace {

// Milliseconds since this process started (the kernel's start time).
double ms_since_process_start() {
  std::ifstream stat("/proc/self/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 22 && rest >> field; ++i) {
  }
  const double start_ticks = std::stod(field);
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const double now_ms = static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
  return now_ms - start_ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Notes the first paint of the picture copy.
class FirstFrame : public QObject {
 public:
  double at_ms = -1;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && at_ms < 0)
      at_ms = ms_since_process_start();
    return QObject::eventFilter(o, e);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--make-jpeg") == 0) {
    QGuiApplication app(argc, argv);
    const std::string pkg = bench::package(15000, 2000);
    const size_t from = pkg.find("{*pano*}") + 8, to = pkg.find("{*hotspots*}");
    QFile f(QString::fromLocal8Bit(argv[2]));
    if (!f.open(QIODevice::WriteOnly))
      return 1;
    f.write(pkg.data() + from, static_cast<qint64>(to - from));
    return 0;
  }
  const bool tall = argc == 3 && std::strcmp(argv[1], "--tall") == 0;
  if (argc != 2 && !tall) {
    std::fprintf(stderr, "usage: bench_big_picture --make-jpeg FILE | [--tall] PACKAGE\n");
    return 2;
  }
  form::return_big_blocks();  // as the programs do
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  form::ViewerEnv env = form::system_env();
  env.own_file = payload::OwnFile::at(argv[argc - 1]);
  std::unique_ptr<form::PanoramaForm> window;
  FirstFrame first;
  bool started = false;
  if (tall) {
    auto* f = new vertikal::frmViewerVertikal(env);
    window.reset(f);
    f->pic1Links->installEventFilter(&first);
    started = f->Form_Load();
  } else {
    auto* f = new viewer::frmViewer(env);
    window.reset(f);
    f->pic1Links->installEventFilter(&first);
    started = f->Form_Load();
  }
  if (!started) {
    std::fprintf(stderr, "the window did not start\n");
    return 1;
  }
  form::PanoramaForm& f = *window;
  while (first.at_ms < 0)
    bench::run_for(5);
  const QSize size = f.unscaled.size();
  std::printf("%dx%d: start-up to the first frame: %.0f ms\n", size.width(), size.height(),
              first.at_ms);
  std::printf("peak memory at the first frame: %.0f MB (decoded picture %.0f MB)\n",
              bench::peak_rss_mb(), size.width() * 4.0 * size.height() / 1048576);
  bench::run_for(500);
  std::printf("size range %d..%d, value %d\n", f.slider2->Min(), f.slider2->Max(),
              f.slider2->Value());
  if (!f.slider2->isEnabled())
    return 0;

  // Five size changes; where a target is the value already shown, a step to
  // a neighbouring value comes first and is printed as a change of its own.
  // A large size shows its visible part first: the time to the whole copy
  // (made on the other processor) is printed beside it.
  auto change = [&f](int target) {
    QElapsedTimer c;
    c.start();
    f.slider2->setValue(target);
    const long long shown = c.elapsed();
    while (f.pic1Links->showsPart())
      bench::run_for(2);
    std::printf("size change to %3d %%: %5lld ms, whole copy %5lld ms (%dx%d), memory %.0f MB, peak %.0f MB\n",
                target, shown, static_cast<long long>(c.elapsed()), static_cast<int>(f.pic1Links->Width()),
                static_cast<int>(f.pic1Links->Height()), bench::rss_mb(), bench::peak_rss_mb());
  };
  const int targets[] = {50, 100, f.slider2->Max(), 50, 100};
  for (int target : targets) {
    if (target == f.slider2->Value())
      change(target == 100 ? 99 : 100);
    change(target);
  }
  bench::run_for(300);
  std::printf("peak memory after the size changes: %.0f MB\n", bench::peak_rss_mb());
  return 0;
}
