// tormelin-pack as a function: arguments in, exit status out.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace pack {

inline constexpr int kExitOk = 0;
inline constexpr int kExitRefused = 2;  // usage errors and refusals alike

// Runs the command with `args` (without the program name); what it says goes
// to `out`, complaints to `err`.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace pack
