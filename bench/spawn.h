// Shared by the start-up benchmarks: a program started as a receiver would,
// with its runtime cache in a folder of the benchmark's.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>

namespace bench {

// Starts `program` without arguments, XDG_CACHE_HOME set to `cache`; its pid.
inline pid_t spawn_with_cache(const char* cache, const char* program) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("XDG_CACHE_HOME", cache, 1);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

}  // namespace bench
