// The Werkstatt with big pictures: the time from opening a picture to the
// first frame of it shown fitted, and the time to save a show against the
// time to write its bytes plainly (the floor any save has). Each is run a
// few times; best and median are printed.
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
#include <algorithm>
#include <functional>
#include <vector>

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

constexpr int kOpenRuns = 3;
constexpr int kSaveRuns = 5;

struct Figures {
  std::vector<qint64> ms;
  qint64 best() const { return *std::min_element(ms.begin(), ms.end()); }
  qint64 median() const {
    std::vector<qint64> v = ms;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
  qint64 worst() const { return *std::max_element(ms.begin(), ms.end()); }
};

void print(const char* what, const Figures& f) {
  std::printf("  %s: best %lld ms, median %lld ms, worst %lld ms\n", what,
              static_cast<long long>(f.best()), static_cast<long long>(f.median()),
              static_cast<long long>(f.worst()));
}

// Plain write of `bytes` pieces to a new file, synced as a save syncs its
// file: the floor of a save.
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
  env.ask_save_path = [&](const QString&, werkstatt::Saving) { return dir.filePath(QStringLiteral("Show")); };
  env.error_box = [](const QString& t) { std::fprintf(stderr, "%s\n", qPrintable(t)); };
  werkstatt::WerkstattWindow w(env);
  w.resize(1200, 760);
  w.show();
  QApplication::processEvents();

  Figures shown, decoded, pauses;
  for (int run = 0; run < kOpenRuns; ++run) {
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
    w.view()->viewport()->removeEventFilter(&frame);
    shown.ms.push_back(frame.at_ms);
    decoded.ms.push_back(loaded_ms);
    pauses.ms.push_back(longest_gap);
  }
  const QSize size = w.model().picture().info.size;
  std::printf("picture %dx%d (%.0f MP), opened %d times (goal: shown fitted within 500 ms):\n",
              size.width(), size.height(), size.width() * double(size.height()) / 1e6, kOpenRuns);
  print("shown fitted after opening", shown);
  print("whole picture decoded after opening", decoded);
  print("longest pause of the window meanwhile", pauses);
  if (stub.isEmpty())
    return 0;

  // Saves and plain writes take turns, so that both meet the same disk.
  Figures saves, plain, excess;
  for (int run = 0; run < kSaveRuns; ++run) {
    w.model().place({10.0 + run, 10});
    QElapsedTimer t;
    t.start();
    if (!w.save())
      return 1;
    saves.ms.push_back(t.elapsed());
    const werkstatt::StubRead s = stubs.read(werkstatt::Kind::Wide);
    const std::string text = w.model().hotspot_text();
    const show::Parts parts = w.model().parts(s.bytes, text);
    const show::Pieces pieces(parts);
    if (run == 0)
      std::printf("saving the show (%.1f MB) %d times (goal: at most a plain write + 500 ms):\n",
                  pieces.size() / 1e6, kSaveRuns);
    plain.ms.push_back(plain_write_ms(dir.filePath(QStringLiteral("plain")), pieces.all()));
    excess.ms.push_back(saves.ms.back() - plain.ms.back());
  }
  print("save", saves);
  print("plain write of the same bytes", plain);
  print("save minus the plain write after it", excess);
  return 0;
}
