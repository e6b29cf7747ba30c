#!/usr/bin/env bash
# Builds and runs the benchmarks on a virtual 1920x1080 X server with a window
# manager, printing their figures beside their references.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target bench_tick_rate bench_big_picture Tormelin \
  Tormelin-vertikal tormelin-pack big_picture_file bench_werkstatt bench_colour_profile \
  bench_first_frame bench_toolkit_floor >/dev/null
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
export SDL_AUDIODRIVER=dummy
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pack="$build/tools/pack/tormelin-pack"

# best of three runs of djpeg on $1, in ms
djpeg_ms() {
  local best="" t0 t
  for _ in 1 2 3; do
    t0=$(date +%s%N)
    djpeg -ppm -outfile /dev/null "$1"
    t=$((($(date +%s%N) - t0) / 1000000))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}

QT_QPA_PLATFORM=offscreen "$build/bench/bench_big_picture" --make-jpeg "$work/big.jpg"
"$pack" --stub "$build/viewer/Tormelin" --picture "$work/big.jpg" -o "$work/Gross" >/dev/null
"$build/tests/e2e/big_picture_file" jpeg 60000 2000 "$work/wide.jpg"
"$build/tests/e2e/big_picture_file" jpeg 2000 60000 "$work/tall.jpg"
"$pack" --stub "$build/viewer/Tormelin" --picture "$work/wide.jpg" -o "$work/Weit" >/dev/null
"$pack" --stub "$build/viewer_vertikal/Tormelin-vertikal" --picture "$work/tall.jpg" \
  -o "$work/Hoch" >/dev/null

QT_QPA_PLATFORM=offscreen "$build/bench/bench_colour_profile" --make "$work"
"$pack" --stub "$build/viewer/Tormelin" --picture "$work/plain.jpg" -o "$work/Foto" >/dev/null
"$pack" --stub "$build/viewer/Tormelin" --picture "$work/adobe.jpg" -o "$work/FotoAdobe" >/dev/null

declare -A djpeg
for pic in big wide tall; do
  djpeg[$pic]=$(djpeg_ms "$work/$pic.jpg")
  echo "reference: djpeg -ppm of $pic.jpg: ${djpeg[$pic]} ms (goal for the picture seen: at most $((${djpeg[$pic]} + 120)) ms)"
done
echo "goal for the peak memory: at most 4 x the larger of picture and copy + 60 MB"
feh_cmd=""
if command -v feh >/dev/null; then
  feh_cmd="$(command -v feh) -F $work/big.jpg"
else
  echo "(feh is not installed: apt-get install feh for the comparison)"
fi

xvfb-run -a -s "-screen 0 1920x1080x24 -br" bash -c '
  openbox >/dev/null 2>&1 &
  sleep 1
  # The packed shows start from a warm runtime cache, as every start but the first.
  XDG_CACHE_HOME=$2/cache "$2/Gross" >/dev/null 2>&1 &
  sleep 3
  { kill -9 $! && wait $!; } 2>/dev/null
  echo "== the picture seen: from the start to the picture in the middle of the screen (7 rounds, interleaved)"
  echo "   30 MP (goals: median at most $3 ms and 0.35 x feh'"'"'s median, worst at most 0.5 x feh'"'"'s worst)"
  echo "   (bench_toolkit_floor: a bare Qt window painting one colour while the picture of the same show is decoded beside it,"
  echo "   the least a viewer built on the toolkit needs on this machine)"
  "$1/bench/bench_first_frame" 7 "$2/cache" "$2/Gross" ${4:+"$4"} \
    "$1/bench/bench_toolkit_floor $2/Gross" | sed "s|$2/||g; s|$1/bench/||"
  echo "   120 MP wide and tall (goals: medians at most $5 and $6 ms)"
  "$1/bench/bench_first_frame" 7 "$2/cache" "$2/Weit" "$2/Hoch" | sed "s|$2/||"
  echo "== 30-megapixel panorama (15000x2000), packed: start and size changes (goal: each change at most 100 ms)"
  "$1/bench/bench_big_picture" "$2/Gross"
  echo "== 120-megapixel panorama (60000x2000) in the wide viewer"
  "$1/bench/bench_big_picture" "$2/Weit"
  echo "== 120-megapixel panorama (2000x60000) in the tall viewer"
  "$1/bench/bench_big_picture" --tall "$2/Hoch"
  echo "== 30-megapixel photo (6708x4472) without a colour profile"
  "$1/bench/bench_big_picture" "$2/Foto"
  echo "== the same photo with an Adobe RGB profile (goal: starts at most 25 % later)"
  "$1/bench/bench_big_picture" "$2/FotoAdobe"
  echo "== scroll ticks, 8000x1000 panorama"
  "$1/bench/bench_tick_rate"
  echo "== Werkstatt: 30-megapixel JPEG opened"
  "$1/bench/bench_werkstatt" "$2/big.jpg"
  echo "== Werkstatt: 30-megapixel photo (6708x4472) opened"
  "$1/bench/bench_werkstatt" "$2/plain.jpg"
  echo "== Werkstatt: 120-megapixel JPEG opened, a show of it saved"
  "$1/bench/bench_werkstatt" "$2/wide.jpg" "$1/viewer/Tormelin"
' bench "$build" "$work" "$((${djpeg[big]} + 120))" "$feh_cmd" "$((${djpeg[wide]} + 120))" \
  "$((${djpeg[tall]} + 120))" 2>&1 | grep -v QStandardPaths
echo "== what a colour profile costs the decoding of a 30-megapixel JPEG"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_colour_profile" 2>&1 | grep -v QStandardPaths
echo "== web shows in headless Chromium and Firefox: first painted picture beside the bare JPEG, frames a second"
python=/usr/bin/python3   # Debian's, which has python3-websocket
[ -x "$python" ] || python=python3
"$python" "$root/bench/web.py" "$pack" "$build/tests/e2e/big_picture_file"
echo "== the maker page's tune: a 60 s MIDI tune rendered and encoded in headless Chromium and Firefox"
"$python" "$root/bench/web_tune.py" "$build/web/maker_tune.js" "$build/web_tune_probe"
echo "== the maker page: its size and start, a 30 MP JPEG opened, frames while placing, a show saved"
"$python" "$root/bench/maker.py" "$build/web/Tormelin-Werkstatt.html" "$build/tests/e2e/big_picture_file"
