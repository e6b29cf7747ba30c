// Time from starting a program to its first drawn frame: the moment the
// middle of the (black) screen shows something that is not black. Starts each
// command RUNS times, in turn round after round (so that a busy machine slows
// them alike), killing it after each frame, and prints per command the
// median, the best and the worst time in milliseconds. A command is a program
// with its arguments, separated by spaces. With --fresh, the folder CACHE is
// removed before every run, as on a machine that never ran a show.
// Usage: bench_first_frame [--fresh] RUNS CACHE COMMAND...
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "spawn.h"

namespace {

using Clock = std::chrono::steady_clock;

bool drawn(QScreen* screen) {
  const QRect g = screen->geometry();
  const QImage img = screen->grabWindow(0, g.width() / 2 - 4, g.height() / 2 - 4, 8, 8).toImage();
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) > 24) return true;
  return false;
}

// One start; milliseconds to the first frame, or -1 after 30 s.
double one_run(QScreen* screen, const char* cache, const char* command) {
  const Clock::time_point t0 = Clock::now();
  const pid_t pid = bench::spawn_with_cache(cache, command);
  double ms = -1;
  while (Clock::now() - t0 < std::chrono::seconds(30)) {
    if (drawn(screen)) {
      ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  // Let the screen go black again before the next start.
  while (drawn(screen)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  int a = 1;
  const bool fresh = argc > a && std::strcmp(argv[a], "--fresh") == 0;
  if (fresh) ++a;
  if (argc < a + 3) {
    std::fprintf(stderr, "usage: bench_first_frame [--fresh] RUNS CACHE COMMAND...\n");
    return 2;
  }
  const int runs = std::atoi(argv[a]);
  const char* cache = argv[a + 1];
  const int commands = argc - a - 2;
  QScreen* screen = QGuiApplication::primaryScreen();
  std::vector<std::vector<double>> times(static_cast<size_t>(commands));
  for (int i = 0; i < runs; ++i) {
    for (int k = 0; k < commands; ++k) {
      const char* command = argv[a + 2 + k];
      if (fresh) QDir(QString::fromLocal8Bit(cache)).removeRecursively();
      const double ms = one_run(screen, cache, command);
      if (ms < 0) {
        std::fprintf(stderr, "bench_first_frame: no frame from %s\n", command);
        return 1;
      }
      times[static_cast<size_t>(k)].push_back(ms);
    }
  }
  for (int k = 0; k < commands; ++k) {
    std::vector<double>& t = times[static_cast<size_t>(k)];
    std::sort(t.begin(), t.end());
    if (commands > 1) std::printf("%s: ", argv[a + 2 + k]);
    std::printf("median %.0f ms, best %.0f ms, worst %.0f ms (%d runs)\n", t[t.size() / 2],
                t.front(), t.back(), runs);
  }
  return 0;
}
