/*
 * Builds how the viewer is started and then runs it. carried_libs_needed reads sys/choices from
 * the runtime folder's descriptor and keeps those carried libraries that the desktop lacks or has
 * in an older version. viewer_start assembles the program, environment and arguments, all reached
 * through /proc/self/fd/<runtime>. It starts the viewer directly when the desktop's C library will
 * do, and through the carried loader otherwise. exec_start turns the result into execve's arrays
 * and replaces the process.
 */
#include "viewer_start.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "carrier.h"
#include "launcher_env.h"
#include "launcher_io.h"
#include "platform.h"
#include "system_libs.h"

extern char** environ;

namespace launcher {

namespace {

constexpr const char* kChoicesName = "sys/choices";  // see system_libs::parse_substitutes

// The carried copies of desktop libraries that this desktop needs: the
// folder of the C library, empty when the desktop's own will do, and the
// others' folders, each after a ':'.
struct CarriedLibs {
  std::string libc_dir;
  std::string other_dirs;
};

// Each folder outside the C library's is appended with a leading ':', for example
// ":/proc/self/fd/5/sys/gcc", so that the result can follow rt + "/lib" directly.
CarriedLibs carried_libs_needed(int runtime, const std::string& rt) {
  CarriedLibs needed;
  for (const system_libs::Substitute& c :
       system_libs::parse_substitutes(read_small(runtime, kChoicesName))) {
    if (!system_libs::desktop_older(c)) continue;
    if (c.soname == "libc.so.6")
      needed.libc_dir = rt + "/" + c.dir;
    else
      needed.other_dirs += ":" + rt + "/" + c.dir;
  }
  return needed;
}

}  // namespace

ViewerStart viewer_start(int runtime, int carrier, int argc, char** argv) {
  const std::string rt = "/proc/self/fd/" + std::to_string(runtime);
  const CarriedLibs carried = carried_libs_needed(runtime, rt);
  ViewerStart s;
  s.program = rt + "/" + viewer_path();
  const std::string old_ld = env("LD_LIBRARY_PATH");
  const std::string qpa = env("QT_QPA_PLATFORM");
  // The environment is copied except for the launcher's own variables.
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    const std::string key = v.substr(0, v.find('='));
    if (std::any_of(std::begin(kLauncherVariables), std::end(kLauncherVariables),
                    [&](const char* name) { return key == name; }))
      continue;
    s.env.push_back(v);
  }
  // For example: /proc/self/fd/5/lib, then the carried folders, then the user's old value when
  // there was one.
  const std::string lib_path = rt + "/lib" + carried.other_dirs + (old_ld.empty() ? "" : ":" + old_ld);
  // Without the carried C library, the search path goes in LD_LIBRARY_PATH. With it, the carried
  // loader gets the path through --library-path instead, and the user's value is passed on as it
  // was.
  if (carried.libc_dir.empty())
    s.env.push_back("LD_LIBRARY_PATH=" + lib_path);
  else if (!old_ld.empty())
    s.env.push_back("LD_LIBRARY_PATH=" + old_ld);
  s.env.push_back("QT_PLUGIN_PATH=" + rt + "/plugins");
  s.env.push_back("QT_QPA_PLATFORM=" +
                  qpa_platform(qpa, env("WAYLAND_DISPLAY"), env("XDG_SESSION_TYPE")));
  s.env.push_back("TORMELIN_CARRIER_FD=" + std::to_string(carrier));
  s.env.push_back("TORMELIN_RUNTIME=" + rt);
  // For a direct start, argv is passed unchanged, including argv[0].
  if (carried.libc_dir.empty()) {
    for (int i = 0; i < argc; ++i) s.args.push_back(argv[i]);
    return s;
  }
  // The carried loader runs the viewer with our arguments, our name as its
  // argv[0].
  const std::string name = argc > 0 && argv[0] ? argv[0] : g_name;
  s.args = {name, "--library-path", carried.libc_dir + ":" + lib_path, "--argv0", name, s.program};
  for (int i = 1; i < argc; ++i) s.args.push_back(argv[i]);
  // The program is replaced only after the viewer's path has been put into the loader's arguments.
  s.program = rt + "/bin/" + system_libs::loader_name();
  return s;
}

// The pointers point into the strings of `s`, which is why it is taken by non-const reference.
// execve requires both arrays to end with nullptr.
void exec_start(ViewerStart& s) {
  std::vector<char*> envp, args;
  for (std::string& v : s.env) envp.push_back(v.data());
  for (std::string& a : s.args) args.push_back(a.data());
  envp.push_back(nullptr);
  args.push_back(nullptr);
  ::execve(s.program.c_str(), args.data(), envp.data());
  // execve returns only when it fails, and errno then says why.
  fail("Das Programm kann nicht gestartet werden.", std::strerror(errno));
}

}  // namespace launcher
