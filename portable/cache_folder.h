// Where the runtime goes, in this order: $XDG_CACHE_HOME/tormelin (or
// ~/.cache/tormelin), else the user's temporary directory ($TMPDIR, else
// $XDG_RUNTIME_DIR, else /tmp/tormelin-<uid>) under tormelin-runtime-<uid>.
// Such a folder is used only where no other user can change it or any folder
// above it: it is opened one folder at a time from /, every folder on the way
// belongs to root or the user and, when others may write in it, is sticky
// and root's (as /tmp is); the folder itself is a real directory of the
// user's with mode 0700 on a file system that may run programs.
#pragma once

#include <string>

namespace launcher {

// The place to try first (`which` 0: the cache) or second (1: the temporary
// directory, only looked for, and perhaps made, when asked for). Empty with
// `why` set when there is none.
std::string candidate_root(int which, std::string& why);

// Opens `path` as a folder of the user's own (see above), making missing
// folders (mode 0700) when `create` is set; -1 with `why` set otherwise.
int own_folder(const std::string& path, bool create, std::string& why);

}  // namespace launcher
