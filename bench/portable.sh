#!/usr/bin/env bash
# The portable stub: its size and what takes the room, and the time to the
# first drawn frame of a show packed from it (first start on a machine that
# never ran one, later starts) beside the same show packed from the viewer
# linked against the system's libraries (the direct start), here and on each
# receiving desktop root the end-to-end tests made (the start there goes
# through chroot, which adds about a millisecond); and the time to the
# mapped window of the packed show against the direct start, interleaved;
# and the time to the first note of a MIDI tune on the carried SoundFont.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
runs=${RUNS:-7}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target Tormelin tormelin-viewer tormelin-pack \
  bench_first_frame bench_window_mapped bench_first_note >/dev/null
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

echo "== first note of a MIDI tune on the SoundFont the runtime carries"
TORMELIN_RUNTIME=$build/portable "$build/bench/bench_first_note" "$runs"

# The receiving desktops that the end-to-end tests made (Debian 11, 12, 13
# minimal roots); entering them takes root.
receivers=()
for r in /var/cache/tormelin-receiver/*/.complete; do
  [ -e "$r" ] && receivers+=("$(dirname "$r")")
done
if [ "$(id -u)" -ne 0 ] && [ ${#receivers[@]} -gt 0 ]; then
  echo "(receiving desktops skipped: entering them needs root)"
  receivers=()
fi

xvfb-run -a -s "-screen 0 1920x1080x24 -br" bash -c '
  openbox >/dev/null 2>&1 &
  sleep 1
  build=$1 runs=$2 work=$3
  shift 3
  probe=$build/bench/bench_first_frame
  # later PROGRAM CACHE: one start to fill the cache, then the later starts.
  later() {
    XDG_CACHE_HOME=$2 "$1" >/dev/null 2>&1 &
    sleep 3
    { kill -9 $! && wait $!; } 2>/dev/null
    "$probe" "$runs" "$2" "$1"
  }
  echo "== time to the first drawn frame, 4000x600 JPEG show ($runs runs each)"
  printf "direct start (system libraries):   "; "$probe" "$runs" "$work/unused" "$work/Direkt"
  printf "portable, first start (new cache): "; "$probe" --fresh "$runs" "$work/cache" "$work/Portabel"
  printf "portable, later starts:            "; later "$work/Portabel" "$work/cache"
  echo "== window mapped, the packed show against the direct start (8 rounds, interleaved; cache made above)"
  "$build/bench/bench_window_mapped" 8 "$work/cache" "$work/Direkt" "$work/Portabel"
  for root in "$@"; do
    # The show started inside the receiver as a fresh session would, from a
    # folder of its own there; its cache is named from outside for --fresh.
    inside=/home/bench-$$
    mkdir -p "$root$inside/tmp" "$root$inside/run" "$root/tmp/.X11-unix"
    chmod 700 "$root$inside/run"
    cp "$work/Portabel" "$root$inside/"
    [ -n "${XAUTHORITY:-}" ] && cp "$XAUTHORITY" "$root$inside/xauth"
    mounted=()
    if ! mountpoint -q "$root/proc"; then
      mount -t proc proc "$root/proc" && mounted+=("$root/proc")
    fi
    mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix" && mounted+=("$root/tmp/.X11-unix")
    start=$work/start-$(basename "$root")
    printf "%s\n" "#!/bin/sh" \
      "exec chroot $root /usr/bin/env -i PATH=/usr/bin:/bin HOME=$inside DISPLAY=$DISPLAY \\" \
      "  XAUTHORITY=$inside/xauth TMPDIR=$inside/tmp XDG_RUNTIME_DIR=$inside/run \\" \
      "  XDG_CACHE_HOME=\${XDG_CACHE_HOME#$root} SDL_AUDIODRIVER=dummy $inside/Portabel" >"$start"
    chmod +x "$start"
    echo "== on the receiving desktop $(basename "$root") ($(chroot "$root" ldd --version | head -1))"
    printf "portable, first start (new cache): "; "$probe" --fresh "$runs" "$root$inside/cache" "$start"
    printf "portable, later starts:            "; later "$start" "$root$inside/cache"
    for m in "${mounted[@]}"; do umount -l "$m"; done
    rm -rf "${root:?}$inside"
  done
  echo "goals: later starts at most 30 ms, first start at most 500 ms over the direct start;"
  echo "       the packed show maps its window at most 10 ms after the direct start (median)"
' bench "$build" "$runs" "$work" "${receivers[@]}"

echo "== what takes the room: the largest parts, each compressed alone (zstd -19)"
rt=$(find "$work/cache/tormelin" -mindepth 1 -maxdepth 1 -type d ! -name ".*" | head -1)
sed -n '2,9p' "$listing" | while read -r bytes path; do
  packed=$(zstd -19 -c "$rt/$path" | wc -c)
  printf '  %-36s %6s MB -> %5s MB\n' "$path" "$(mb $bytes)" \
    "$(mb $packed)"
done
