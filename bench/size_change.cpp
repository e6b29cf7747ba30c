// The time of one size change (rescale from the unscaled picture and re-lay
// the copies) for a 15000 x 2000 panorama, and the peak resident memory of
// the viewer showing it, before and after five size changes.
//
//   bench_size_change --make FILE   writes the packaged panorama
//   bench_size_change FILE          measures on it (a fresh process, so the
//                                   peak memory is the viewer's own)
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStyleFactory>

#include <cstdio>
#include <cstring>

#include "bench_util.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--make") == 0) {
    QGuiApplication app(argc, argv);
    const std::string pkg = bench::package(15000, 2000);
    QFile f(QString::fromLocal8Bit(argv[2]));
    if (!f.open(QIODevice::WriteOnly))
      return 1;
    f.write(pkg.data(), static_cast<qint64>(pkg.size()));
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_size_change [--make] FILE\n");
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QFile in(QString::fromLocal8Bit(argv[1]));
  if (!in.open(QIODevice::ReadOnly))
    return 1;
  const QByteArray pkg = in.readAll();
  in.close();

  bench::Viewer v;
  QElapsedTimer t;
  t.start();
  if (!v.start(pkg.toStdString())) {
    std::fprintf(stderr, "the window did not start\n");
    return 1;
  }
  viewer::frmViewer& f = *v.form;
  bench::run_for(500);
  std::printf("picture 15000x2000 (%.0f MB decoded), window %dx%d\n", 15000.0 * 2000 * 4 / 1048576,
              f.width(), f.height());
  std::printf("start-up to shown: %lld ms\n", static_cast<long long>(t.elapsed() - 500));
  std::printf("size range %d..%d, value %d\n", f.slider2->Min(), f.slider2->Max(),
              f.slider2->Value());
  std::printf("peak memory after start-up: %.0f MB\n", bench::peak_rss_mb());

  if (f.size_first)  // the first change after start-up only shows the value
    f.slider2->setValue(f.slider2->Value() == f.slider2->Max() ? f.slider2->Min()
                                                                : f.slider2->Max());
  const int targets[] = {50, 100, f.slider2->Max(), 50, 100};
  for (int target : targets) {
    if (target == f.slider2->Value())
      f.slider2->setValue(target == 100 ? 99 : 100);
    QElapsedTimer c;
    c.start();
    f.slider2->setValue(target);
    std::printf("size change to %3d %%: %5lld ms (copies %dx%d)\n", target,
                static_cast<long long>(c.elapsed()), f.pic1Links->Picture().width(),
                f.pic1Links->Picture().height());
  }
  bench::run_for(300);
  std::printf("peak memory after the size changes: %.0f MB\n", bench::peak_rss_mb());
  return 0;
}
