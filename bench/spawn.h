// Shared by the start-up benchmarks: a program started as a receiver would,
// with its runtime cache in a folder of the benchmark's.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

// Starts `command` ("PROGRAM [ARG...]", split at spaces, so other programs
// such as an image viewer can be timed beside ours), XDG_CACHE_HOME set to
// `cache`; its pid.
inline pid_t spawn_with_cache(const char* cache, const char* command) {
  std::vector<std::string> words;
  std::istringstream in(command);
  for (std::string w; in >> w;)
    words.push_back(w);
  std::vector<char*> argv;
  for (std::string& w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("XDG_CACHE_HOME", cache, 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

}  // namespace bench
