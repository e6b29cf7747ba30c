#!/usr/bin/env bash
# Shows packed from the portable stubs, run on a bare receiving desktop: a
# Debian minimal root of the given release with only the X11/GL/font/
# sound-base libraries (receiver_root.sh makes it once per machine), entered
# with chroot, /proc mounted and the X server's socket directory bound in.
# A wide show with MIDI (no instrument patches there: the carried SoundFont
# plays it) and a tall show with MP3 and hotspots: exact title, moving, sound
# heard, nothing left behind; which C library and C++ runtime the viewer ran
# on: the desktop's where they are as new as the build's, else the carried.
# Needs root (mounts, chroot); skipped (77) without.
# Run under xvfb-run; arguments: release (bullseye, bookworm, trixie), wide
# stub, tall stub, packer, sound fixture tool, shift_probe.
set -uo pipefail
suite=$1
wide=$2
tall=$3
pack=$4
fixture=$5
probe=$6
here=$(dirname "$0")

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: needs root for chroot and mounts"
  exit 77
fi
root=$("$here/receiver_root.sh" "$suite") || { echo "FAILED: no receiver root"; exit 1; }

source "$here/lib.sh"

# This run's folder inside the receiver; mounts and folder go on exit.
inside=/home/e2e-$$
w=$root$inside
mkdir -p "$w/home" "$w/tmp" "$w/run" "$root/tmp/.X11-unix"
chmod 700 "$w/run"
mounted=()
cleanup() {
  kill $(jobs -p) 2>/dev/null
  sleep 0.3
  for m in "${mounted[@]}"; do umount -l "$m" 2>/dev/null; done
  rm -rf "$w" "$work"
}
trap cleanup EXIT
if ! mountpoint -q "$root/proc"; then
  mount -t proc proc "$root/proc" && mounted+=("$root/proc")
fi
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix" && mounted+=("$root/tmp/.X11-unix")
[ -n "${XAUTHORITY:-}" ] && cp "$XAUTHORITY" "$w/xauth"

# Fixtures, made here and packed from the portable stubs.
convert -size 2600x300 gradient:'#3a6ea5-#d9c27a' -fill '#203040' \
  -draw 'rectangle 300,100 340,300' -draw 'rectangle 1300,50 1330,300' "$work/wide.jpg"
convert -size 700x4000 gradient:'#d9c27a-#3a6ea5' -fill '#203040' \
  -draw 'rectangle 0,900 700,930' -draw 'rectangle 0,2500 700,2540' "$work/tall.jpg"
"$fixture" make "$work" || { echo "FAILED: sound fixtures"; exit 1; }
printf '1#100#100#Gipfel|2#200#300#Tal' >"$work/hot.txt"
for k in 3 4 5 6 7 8 9 10; do printf '|%d#0#0#' $k >>"$work/hot.txt"; done
"$pack" --stub "$wide" --picture "$work/wide.jpg" --sound "$work/tune.mid" --start K \
  -o "$w/Alpenblick" >/dev/null
"$pack" --stub "$tall" --picture "$work/tall.jpg" --hotspots "$work/hot.txt" \
  --sound "$work/tone.mp3" --start K -o "$w/Wasserfall" >/dev/null

# run_inside NAME: starts the show NAME inside the receiver as a fresh user
# session would, its sound into NAME.raw; sets pid and wid.
run_inside() {
  chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME="$inside/home" \
    DISPLAY="$DISPLAY" XAUTHORITY="$inside/xauth" TMPDIR="$inside/tmp" \
    XDG_RUNTIME_DIR="$inside/run" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$inside/$1.raw" \
    "$inside/$1" 2>"$w/$1.err" &
  pid=$!
  wid=$(viewer_window)
  check "$1: window appears on the receiver" test -n "$wid"
  if [ -z "$wid" ]; then  # nothing more to look at
    echo "stderr: $(head -c 600 "$w/$1.err")"
    finish
    exit 1
  fi
}

# mapped SONAME: where the running viewer's library comes from (the file
# may carry a longer version: libX11.so.6.4.0).
mapped() {
  awk -v n="$1" '{ f = $NF; sub(".*/", "", f) }
    index(f, n) == 1 && (f == n || substr(f, length(n) + 1, 1) == ".") { print $NF; exit }' \
    "/proc/$pid/maps"
}

echo "== wide show with MIDI on the $suite receiver"
run_inside Alpenblick
title=$(xdotool getwindowname "$wid" 2>/dev/null)
check "exact title ($title)" test "$title" = "Zelvorin  - Panorama: Alpenblick  Groesse: 2600x300 Pixel"
libc=$(mapped libc.so.6) cxx=$(mapped libstdc++.so.6) x11=$(mapped libX11.so.6)
runtime=$w/home/.cache/tormelin/
if [ "$suite" = bullseye ]; then
  # Older than the build's: the whole process on the carried ones, no part
  # of the desktop's C library mapped, the desktop's X library still used.
  check "carried C library ($libc)" test "${libc#"$runtime"*/sys/libc/}" != "$libc"
  check "carried C++ runtime ($cxx)" test "${cxx#"$runtime"*/sys/libstdc++/}" != "$cxx"
  check "no part of the desktop's C library" \
    test -z "$(grep -v "$runtime" "/proc/$pid/maps" | grep -E '/(ld-linux|libc|libm|libpthread|libdl|librt)[-.]')"
else
  check "the desktop's C library ($libc)" test -n "$libc" -a "${libc#"$runtime"}" = "$libc"
  check "the desktop's C++ runtime ($cxx)" test -n "$cxx" -a "${cxx#"$runtime"}" = "$cxx"
fi
check "the desktop's X library ($x11)" test -n "$x11" -a "${x11#"$runtime"}" = "$x11"
client_geometry "$wid"
sleep 0.5
import -window root "$work/a.png"
sleep 1
import -window root "$work/b.png"
dx=$("$probe" "$work/a.png" "$work/b.png" $((cy + 100)) $((cy + 250)) 200)
check "moves to the left ($dx px in a second)" test "${dx:-0}" -le -10
sleep 1.5
close_viewer
read -r loud bursts < <("$fixture" level "$w/Alpenblick.raw")
check "MIDI heard through the carried SoundFont ($loud loud windows, $bursts plays)" \
  test "${loud:-0}" -ge 50 -a "${bursts:-0}" -ge 2
check "runtime unpacked into the user's cache" \
  test -n "$(ls "$w/home/.cache/tormelin" 2>/dev/null)"
check "no temporary files left ($(ls -A "$w/tmp"))" test -z "$(ls -A "$w/tmp")"
echo "stderr: $(head -c 300 "$w/Alpenblick.err")"

echo "== tall show with MP3 and hotspots on the $suite receiver (runtime already there)"
run_inside Wasserfall
title=$(xdotool getwindowname "$wid" 2>/dev/null)
check "exact title ($title)" test "$title" = "Zelvorin  - Panorama: Wasserfall  Groesse: 700x4000 Pixel"
sleep 0.5
import -window root "$work/c.png"
sleep 1
import -window root "$work/d.png"
dy=$("$probe" "$work/c.png" "$work/d.png" 700 1200 200 y)
check "moves up ($dy px in a second)" test "${dy:-0}" -le -10
sleep 1
close_viewer
read -r loud bursts < <("$fixture" level "$w/Wasserfall.raw")
check "MP3 heard ($loud loud windows)" test "${loud:-0}" -ge 150
check "no temporary files left ($(ls -A "$w/tmp"))" test -z "$(ls -A "$w/tmp")"
check "one runtime for both shows" test "$(ls "$w/home/.cache/tormelin" | wc -l)" -eq 1
finish
