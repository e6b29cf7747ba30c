#!/usr/bin/env bash
# Builds and runs the benchmarks on a virtual 1920x1080 X server with a window
# manager, printing their figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target bench_tick_rate bench_size_change >/dev/null
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
QT_QPA_PLATFORM=offscreen "$build/bench/bench_size_change" --make "$work/big.pkg"
xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
  openbox >/dev/null 2>&1 &
  sleep 1
  echo "== scroll ticks"
  "$1/bench/bench_tick_rate"
  echo "== size changes"
  "$1/bench/bench_size_change" "$2"
' bench "$build" "$work/big.pkg"
