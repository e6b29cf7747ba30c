// Time from starting a program to its first top-level window on the screen
// (the X server's MapNotify, waited for without polling), for several
// programs started in turn, round after round, so that a busy machine slows
// them alike. Each program is killed once its window is mapped; the CPU time
// it spent until then (user and system, all its threads) is the figure that
// depends least on the machine's load.
// Prints per program the median and the best time and the median CPU time in
// milliseconds, and each program's medians against the first one's.
// Usage: bench_window_mapped RUNS CACHE PROGRAM...
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "spawn.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
  double ms = -1;   // to the window, -1: none within 30 s
  double cpu = 0;   // user + system milliseconds until then
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double ms_of(const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; }

// True once a window that is not override-redirect was mapped on the root.
bool window_mapped(xcb_connection_t* c) {
  bool mapped = false;
  while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
    if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY &&
        !reinterpret_cast<xcb_map_notify_event_t*>(e)->override_redirect)
      mapped = true;
    std::free(e);
  }
  return mapped;
}

Run one_run(xcb_connection_t* c, const char* cache, const char* program) {
  window_mapped(c);  // events of the run before
  const Clock::time_point t0 = Clock::now();
  const pid_t pid = bench::spawn_with_cache(cache, program);
  Run r;
  pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
  while (Clock::now() - t0 < std::chrono::seconds(30) && !xcb_connection_has_error(c)) {
    if (window_mapped(c)) {
      r.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      break;
    }
    poll(&p, 1, 100);
  }
  kill(pid, SIGKILL);
  rusage ru{};
  int status = 0;
  wait4(pid, &status, 0, &ru);
  r.cpu = ms_of(ru.ru_utime) + ms_of(ru.ru_stime);
  // Let the window manager forget the window before the next start.
  usleep(300000);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: bench_window_mapped RUNS CACHE PROGRAM...\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  const char* cache = argv[2];
  const int programs = argc - 3;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "bench_window_mapped: no X display\n");
    return 1;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c);

  std::vector<std::vector<double>> ms(programs), cpu(programs);
  for (int round = 0; round < runs; ++round)
    for (int i = 0; i < programs; ++i) {
      const Run r = one_run(c, cache, argv[3 + i]);
      if (r.ms < 0) {
        std::fprintf(stderr, "bench_window_mapped: no window from %s\n", argv[3 + i]);
        return 1;
      }
      ms[i].push_back(r.ms);
      cpu[i].push_back(r.cpu);
    }
  for (int i = 0; i < programs; ++i) {
    std::printf("%s: median %.0f ms, best %.0f ms, CPU %.0f ms", argv[3 + i], median(ms[i]),
                *std::min_element(ms[i].begin(), ms[i].end()), median(cpu[i]));
    if (i > 0)
      std::printf(" (%+.0f ms, CPU %+.0f ms against the first)", median(ms[i]) - median(ms[0]),
                  median(cpu[i]) - median(cpu[0]));
    std::printf("\n");
  }
  xcb_disconnect(c);
  return 0;
}
