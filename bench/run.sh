#!/usr/bin/env bash
# Builds and runs the benchmarks on a virtual 1920x1080 X server with a window
# manager, printing their figures beside their references.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target bench_tick_rate bench_big_picture Tormelin \
  tormelin-pack >/dev/null
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
export SDL_AUDIODRIVER=dummy
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

QT_QPA_PLATFORM=offscreen "$build/bench/bench_big_picture" --make-jpeg "$work/big.jpg"
"$build/tools/pack/tormelin-pack" --stub "$build/viewer/Tormelin" --picture "$work/big.jpg" \
  -o "$work/Gross" >/dev/null

echo "== reference: djpeg decoding the same 15000x2000 JPEG (best of 3)"
best=""
for _ in 1 2 3; do
  t0=$(date +%s%N)
  djpeg -outfile /dev/null "$work/big.jpg"
  t=$((($(date +%s%N) - t0) / 1000000))
  if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
done
echo "djpeg: $best ms; goal for the first frame: at most $((2 * best + 200)) ms"
echo "goal for the peak memory: at most $((15000 * 2000 * 4 * 3 / 2 / 1048576 + 100)) MB"

xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
  openbox >/dev/null 2>&1 &
  sleep 1
  echo "== 30-megapixel panorama (15000x2000), packed"
  "$1/bench/bench_big_picture" "$2"
  echo "== scroll ticks, 8000x1000 panorama"
  "$1/bench/bench_tick_rate"
' bench "$build" "$work/Gross"
