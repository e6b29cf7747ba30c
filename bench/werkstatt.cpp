// The Werkstatt with big pictures: the time from opening a picture to the
// first frame of it shown fitted, and the time to save a show against the
// time to write its bytes plainly (the floor any save has).
//
//   bench_werkstatt PICTURE [STUB]   opens PICTURE in the window, then saves
//                                    a show of it made with STUB (if given)
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "picture_view.h"
#include "show_io.h"
#include "stubs.h"
#include "werkstatt_window.h"

namespace {

// Notes the first paint once the picture is there.
class FirstFrame : public QObject {
 public:
  std::function<bool()> ready;
  qint64 at_ms = -1;
  QElapsedTimer* clock = nullptr;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && at_ms < 0 && ready())
      at_ms = clock->elapsed();
    return QObject::eventFilter(o, e);
  }
};

// Plain write of `bytes` pieces to a new file, synced: the floor of a save.
qint64 plain_write_ms(const QString& path, const std::vector<std::string_view>& pieces) {
  QElapsedTimer t;
  t.start();
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  for (std::string_view p : pieces)
    while (!p.empty()) {
      const ssize_t n = ::write(fd, p.data(), p.size());
      if (n <= 0)
        break;
      p.remove_prefix(static_cast<size_t>(n));
    }
  ::fsync(fd);
  ::close(fd);
  return t.elapsed();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_werkstatt PICTURE [STUB]\n");
    return 2;
  }
  const QString picture = QString::fromLocal8Bit(argv[1]);
  const QString stub = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
  QTemporaryDir dir;
  werkstatt::FileStubs stubs(stub, stub);
  werkstatt::WindowEnv env = werkstatt::desktop_env(stubs);
  env.ask_save_path = [&](const QString&) { return dir.filePath(QStringLiteral("Show")); };
  env.error_box = [](const QString& t) { std::fprintf(stderr, "%s\n", qPrintable(t)); };
  werkstatt::WerkstattWindow w(env);
  w.resize(1200, 760);
  w.show();
  QApplication::processEvents();

  FirstFrame frame;
  QElapsedTimer clock;
  frame.clock = &clock;
  frame.ready = [&w] { return w.model().has_picture(); };
  w.view()->viewport()->installEventFilter(&frame);
  QSignalSpy loaded(&w, &werkstatt::WerkstattWindow::loaded);
  clock.start();
  w.open_file(picture);
  // The window answers while the picture decodes: the longest gap between
  // two passes of its event loop.
  qint64 last = 0, longest_gap = 0;
  while (loaded.isEmpty()) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    const qint64 now = clock.elapsed();
    longest_gap = std::max(longest_gap, now - last);
    last = now;
    QThread::msleep(2);
  }
  if (!loaded.front().front().toBool())
    return 1;
  const qint64 loaded_ms = clock.elapsed();
  while (frame.at_ms < 0 && clock.elapsed() < loaded_ms + 5000)
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  const QSize size = w.model().picture().info.size;
  std::printf("picture %dx%d (%.0f MP): shown fitted %lld ms after opening "
              "(decoded after %lld ms); longest pause of the window meanwhile %lld ms\n",
              size.width(), size.height(), size.width() * double(size.height()) / 1e6,
              static_cast<long long>(frame.at_ms), static_cast<long long>(loaded_ms),
              static_cast<long long>(longest_gap));
  if (stub.isEmpty())
    return 0;

  w.model().place({10, 10});
  QElapsedTimer t;
  t.start();
  if (!w.save())
    return 1;
  const qint64 save_ms = t.elapsed();
  const werkstatt::StubRead s = stubs.read(werkstatt::Kind::Wide);
  const std::string text = w.model().hotspot_text();
  const show::Parts parts = w.model().parts(s.bytes, text);
  const show::Pieces pieces(parts);
  const qint64 write_ms = plain_write_ms(dir.filePath(QStringLiteral("plain")), pieces.all());
  std::printf("saving the show (%.1f MB): %lld ms; writing its bytes plainly: %lld ms "
              "(goal: at most that + 500 ms)\n",
              pieces.size() / 1e6, static_cast<long long>(save_ms), static_cast<long long>(write_ms));
  return 0;
}
