// The portable stub: a small static program that carries a viewer and the
// libraries it needs (its runtime) compressed in its own file, places them in
// a per-user cache on first start, checks them on every start and runs the
// viewer from there, handing it the file that carries the show's package.
//
// Its parts: carrier.h reads the runtime and the program field out of the
// file, cache_folder.h finds a place for the runtime that no other user can
// change, runtime_cache.h unpacks and checks the runtime there, and
// viewer_start.h chooses the libraries and the environment and starts the
// viewer. answers.h answers what is asked of the file itself (--version).
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "answers.h"
#include "cache_folder.h"
#include "carrier.h"
#include "launcher_io.h"
#include "runtime_cache.h"
#include "version_mark.h"
#include "viewer_start.h"

using namespace launcher;

namespace {

// The same in every copy: the Werkstatt makes viewers from its own file.
TORMELIN_VERSION_MARK("Tormelin");

void on_stop(int sig) { g_stop = sig; }

}  // namespace

int main(int argc, char** argv) {
  struct sigaction sa {};
  sa.sa_handler = on_fault;
  ::sigaction(SIGBUS, &sa, nullptr);
  ::sigaction(SIGSEGV, &sa, nullptr);
  if (argc > 0 && argv[0] && *argv[0]) {
    const char* slash = std::strrchr(argv[0], '/');
    g_name = slash ? slash + 1 : argv[0];
  }

  // Our own file, kept open for the viewer (no close-on-exec), above the
  // standard descriptors.
  const int opened = ::open("/proc/self/exe", O_RDONLY);
  if (opened < 0) fail("Die eigene Datei kann nicht gelesen werden.", std::strerror(errno));
  const int carrier = ::fcntl(opened, F_DUPFD, 3);
  ::close(opened);
  struct stat st {};
  if (carrier < 0 || ::fstat(carrier, &st) != 0 || !S_ISREG(st.st_mode))
    fail("Die eigene Datei kann nicht gelesen werden.");
  const Blob blob = read_blob(carrier, static_cast<std::uint64_t>(st.st_size));
  if (viewer_path().empty()) damaged("kein Programm eingetragen");
  // --version alone, on a file without a package, is answered here without
  // unpacking anything; on a show it goes to the viewer like any argument.
  if (answer_alone(argc, argv, carrier, static_cast<std::uint64_t>(st.st_size))) return 0;

  // A stop signal while a runtime is made ends the start with status 1
  // once the half-made folder is gone. One ignored on entry stays ignored.
  struct sigaction stop {};
  stop.sa_handler = on_stop;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction was {};
    if (::sigaction(sig, nullptr, &was) == 0 && was.sa_handler != SIG_IGN)
      ::sigaction(sig, &stop, nullptr);
  }

  bool damaged_blob = false;
  std::string tried;
  for (int which = 0; which < 2; ++which) {
    std::string why;
    const std::string root_path = candidate_root(which, why);
    const int root = root_path.empty() ? -1 : own_folder(root_path, true, why);
    if (root >= 0) {
      const int rt = runtime_in(root, carrier, blob, damaged_blob, why);
      ::close(root);
      if (g_stop) _exit(1);
      if (damaged_blob) damaged("Laufzeit fehlerhaft");
      // The runtime's descriptor stays open in the viewer (no close-on-exec,
      // above the standard descriptors).
      const int kept = rt >= 0 ? ::fcntl(rt, F_DUPFD, 3) : -1;
      if (kept >= 0) {
        ViewerStart start = viewer_start(kept, carrier, argc, argv);
        exec_start(start);
      }
      if (rt >= 0) why = cause(errno);
      why = root_path + ": " + why;
    }
    tried += (tried.empty() ? "" : "; ") + why;
  }
  fail("Kein Ort, an dem die Programmdateien abgelegt werden können.", tried.c_str());
}
