#!/usr/bin/env bash
# The portable stub: its size and what takes the room, and the time to the
# first drawn frame of a show packed from it (first start on a machine that
# never ran one, later starts) beside the same show packed from the viewer
# linked against the system's libraries (the direct start).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
runs=${RUNS:-7}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target Tormelin tormelin-viewer tormelin-pack \
  bench_first_frame >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work/tmp XDG_RUNTIME_DIR=$work/run SDL_AUDIODRIVER=dummy
mkdir -p "$TMPDIR" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

mb() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }
stub=$build/viewer/Tormelin
listing=$build/portable/runtime-files.txt
echo "== stub size (limit 50 MB, goal 30 MB)"
printf 'stub %s: %s MB\n' "$stub" "$(mb $(stat -c %s "$stub"))"
head -1 "$listing"
convert -size 4000x600 gradient:'#c0d0e0-#e0c080' "$work/pano.jpg"
"$build/tools/pack/tormelin-pack" --stub "$stub" --picture "$work/pano.jpg" --start K \
  -o "$work/Portabel" >/dev/null
"$build/tools/pack/tormelin-pack" --stub "$build/viewer/tormelin-viewer" \
  --picture "$work/pano.jpg" --start K -o "$work/Direkt" >/dev/null
printf 'show file: %s MB packed from the stub, %s MB from the direct viewer\n' \
  "$(mb $(stat -c %s "$work/Portabel"))" \
  "$(mb $(stat -c %s "$work/Direkt"))"

xvfb-run -a -s "-screen 0 1920x1080x24 -br" bash -c '
  openbox >/dev/null 2>&1 &
  sleep 1
  probe=$1/bench/bench_first_frame
  echo "== time to the first drawn frame, 4000x600 JPEG show ($2 runs each)"
  printf "direct start (system libraries):   "; "$probe" "$2" "$3/unused" "$3/Direkt"
  printf "portable, first start (new cache): "; "$probe" --fresh "$2" "$3/cache" "$3/Portabel"
  # One start to fill the cache again.
  XDG_CACHE_HOME=$3/cache "$3/Portabel" >/dev/null 2>&1 &
  sleep 3
  { kill -9 $! && wait $!; } 2>/dev/null
  printf "portable, later starts:            "; "$probe" "$2" "$3/cache" "$3/Portabel"
  echo "goals: later starts at most 30 ms, first start at most 500 ms over the direct start"
' bench "$build" "$runs" "$work"

echo "== what takes the room: the largest parts, each compressed alone (zstd -19)"
rt=$(find "$work/cache/tormelin" -mindepth 1 -maxdepth 1 -type d ! -name ".*" | head -1)
sed -n '2,9p' "$listing" | while read -r bytes path; do
  packed=$(zstd -19 -c "$rt/$path" | wc -c)
  printf '  %-36s %6s MB -> %5s MB\n' "$path" "$(mb $bytes)" \
    "$(mb $packed)"
done
