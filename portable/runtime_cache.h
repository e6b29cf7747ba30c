// One runtime in the place chosen for it (cache_folder.h): <id>/ in that
// folder. It is written under a temporary name (.part-<id>-<pid>-<rnd>,
// locked while it is written) and renamed when complete, so that starts at
// the same time each see either nothing or a whole runtime. Its stamp file
// records every file as it was unpacked, and a runtime is used only while
// all of them still match it.
#pragma once

#include <csignal>
#include <string>

#include "carrier.h"

namespace launcher {

// Set by a SIGINT, SIGTERM or SIGHUP while a runtime is unpacked: the
// half-made folder is removed and no runtime is returned.
extern volatile sig_atomic_t g_stop;

// A runtime in `root` that checks out, made when missing or spoilt; -1 with
// `why` set when none can be had (and `damaged_blob` set when the carried
// runtime itself is at fault). Leftovers of starts that died go first,
// whether a runtime is made or not.
int runtime_in(int root, int carrier, const Blob& blob, bool& damaged_blob, std::string& why);

}  // namespace launcher
