// `--version` for the viewers. A show passes its arguments on unchanged and
// ignores them, so a viewer answers `--version` only when that is its one
// argument and its file carries no package (a bare stub or the development
// viewer): a show started with that argument still shows itself.
#pragma once

namespace form {

// True when the version was asked for and printed ("NAME VERSION" on
// standard output); the program then ends with status 0.
bool answer_version(int argc, char** argv, const char* name);

}  // namespace form
