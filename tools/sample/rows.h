// Runs a per-row painting function on all cores.
#pragma once

#include <algorithm>
#include <thread>
#include <vector>

namespace art {

// Calls fn(y) for every y in [first, last). Rows are dealt out in
// interleaved order, so every thread gets a share of the costly sky rows.
template <class Fn>
void for_rows(int first, int last, const Fn& fn) {
  const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
  std::vector<std::thread> pool;
  for (int k = 0; k < threads; ++k)
    pool.emplace_back([&, k] {
      for (int y = first + k; y < last; y += threads)
        fn(y);
    });
  for (auto& t : pool)
    t.join();
}

}  // namespace art
