// Shared by the benchmarks: a packaged panorama in a temporary directory and
// a window started on it.
#pragma once

#include <QBuffer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <string>

#include "frmViewer.h"

namespace bench {

inline double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

inline double peak_rss_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Resident memory now, from /proc.
inline double rss_mb() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f)
    return 0;
  long pages = 0, resident = 0;
  const int n = std::fscanf(f, "%ld %ld", &pages, &resident);
  std::fclose(f);
  return n == 2 ? static_cast<double>(resident) * 4096.0 / 1048576.0 : 0;
}

// A striped panorama as JPEG, packed behind a fake stub.
inline std::string package(int w, int h) {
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

// Runs the event loop for `ms` milliseconds.
inline void run_for(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Writes the package to a temporary directory (also TMPDIR) and starts the
// wide viewer's window on it.
struct Viewer {
  QTemporaryDir dir;
  std::unique_ptr<viewer::frmViewer> form;

  bool start(const std::string& pkg) {
    qputenv("TMPDIR", QFile::encodeName(dir.path()));
    const QString exe = dir.path() + "/Bench";
    QFile f(exe);
    if (!f.open(QIODevice::WriteOnly))
      return false;
    f.write(pkg.data(), static_cast<qint64>(pkg.size()));
    f.close();
    viewer::ViewerEnv env = viewer::system_env();
    env.own_file = payload::OwnFile::at(QFile::encodeName(exe));
    form = std::make_unique<viewer::frmViewer>(env);
    return form->Form_Load();
  }
};

}  // namespace bench
