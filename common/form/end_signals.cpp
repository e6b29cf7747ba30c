/*
 * Turns SIGTERM, SIGINT and SIGHUP into a byte on a nonblocking pipe, which a socket notifier
 * drains from the event loop. Draining sets the flag and closes each modal dialog over the named
 * window, then the window itself. The handlers are installed on the first call only; later calls
 * just change the window and clear the flag.
 */
#include "end_signals.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace form {
namespace {

int pipe_fds[2] = {-1, -1};
QPointer<QWidget> target;
bool arrived = false;  // a signal came since the window was named

void on_signal(int) {
  // errno is saved because write() may change it under the interrupted code.
  const int saved = errno;
  const char byte = 1;
  // A full pipe already holds a wake-up: nothing is lost.
  [[maybe_unused]] const ssize_t n = ::write(pipe_fds[1], &byte, 1);
  errno = saved;
}

// Message boxes run their own loop over the window: they go first.
void close_all() {
  // At most 16 modals are closed, and the loop stops early when none is left or the window itself
  // is the modal.
  for (int i = 0; i < 16; ++i) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == target)
      break;
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
  }
  if (target)
    target->close();
}

void drain() {
  char buf[64];
  while (::read(pipe_fds[0], buf, sizeof buf) > 0) {
  }
  arrived = true;
  close_all();
}

bool install() {
  if (::pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) != 0)
    return false;
  auto* notifier = new QSocketNotifier(pipe_fds[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, [] { drain(); });
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction old {};
    // A signal found ignored at start stays ignored, so nohup keeps working.
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
      continue;
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(sig, &sa, nullptr);
  }
  return true;
}

}  // namespace

void close_on_end_signals(QWidget* window) {
  // The static runs install() once; a pipe that could not be made is not retried.
  static const bool installed = install();
  (void)installed;
  target = window;
  arrived = false;
}

bool end_signal_arrived() { return arrived; }

}  // namespace form
