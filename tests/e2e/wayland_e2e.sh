#!/usr/bin/env bash
# A show and the Werkstatt from the portable stubs as native Wayland clients
# on a bare Debian receiver (12 unless named), with no X server anywhere: weston runs
# headless (pixman, one 3840x2160 output at scale 2) on this machine, its
# socket in the receiver's run folder; the programs run inside the receiver
# (chroot, /proc mounted) with only WAYLAND_DISPLAY or XDG_SESSION_TYPE to
# go by. Windows are read from weston's scene graph, pictures taken with
# weston-screenshooter (both through weston's debug protocol).
# The show: its window maximised with a title bar drawn by the program, the
# Wayland platform and nothing of X11's mapped, 1-pixel checks at "Size:
# 100%" sharp in the screen's own pixels, the tool bar twice as tall as at
# scale 1, moving; it ends on SIGTERM with status 0 and leaves no temporary
# file. The Werkstatt opens a picture and ends alike.
# Needs root (mounts, chroot); skipped (77) without. Arguments: the release
# (bullseye, bookworm, trixie), the wide stub, the Werkstatt stub, the
# packer, hidpi_probe and shift_probe.
set -uo pipefail
suite=$1
wide=$2
werkstatt=$3
pack=$4
probe=$5
shift_probe=$6
here=$(dirname "$0")

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: needs root for chroot and mounts"
  exit 77
fi
command -v weston >/dev/null || { echo "FAILED: weston is not installed (scripts/deps)"; exit 1; }
root=$("$here/receiver_root.sh" "$suite") || { echo "FAILED: no receiver root"; exit 1; }

unset DISPLAY WAYLAND_DISPLAY
source "$here/lib.sh"

inside=/home/e2e-wayland-$$
w=$root$inside
mkdir -p "$w/home" "$w/tmp" "$w/run" "$work/shots"
chmod 700 "$w/run"
mounted=()
weston_pid=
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

# start_weston SCALE: a compositor with one 1920x1080 output (in its own
# pixels: 1920x1080 times SCALE), its socket wayland-0 in the receiver's run
# folder.
start_weston() {
  printf '[core]\nidle-time=0\n[shell]\npanel-position=none\nlocking=false\n' >"$work/weston.ini"
  printf 'background-color=0xff204060\n[output]\nname=headless\nmode=1920x1080\nscale=%s\n' \
    "$1" >>"$work/weston.ini"
  XDG_RUNTIME_DIR=$w/run weston --backend=headless-backend.so --use-pixman --debug \
    --config="$work/weston.ini" --socket=wayland-0 --log="$work/weston-$1.log" 2>/dev/null &
  weston_pid=$!
  local i
  for ((i = 0; i < 100; i++)); do
    [ -S "$w/run/wayland-0" ] && return 0
    sleep 0.1
  done
  echo "FAILED: weston did not start ($(tail -3 "$work/weston-$1.log"))"
  exit 1
}
stop_weston() {
  kill "$weston_pid" 2>/dev/null
  wait "$weston_pid" 2>/dev/null
}

# The compositor's tools, run here beside it.
on_weston() { XDG_RUNTIME_DIR=$w/run WAYLAND_DISPLAY=wayland-0 "$@"; }
scene() { on_weston timeout 10 weston-debug scene-graph 2>/dev/null; }

# run_inside NAME ENV... -- ARGS...: starts $inside/NAME in the receiver as a
# fresh Wayland session would, with ENV and ARGS; sets pid.
run_inside() {
  local name=$1 envs=()
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME="$inside/home" TMPDIR="$inside/tmp" \
    XDG_RUNTIME_DIR="$inside/run" SDL_AUDIODRIVER=dummy "${envs[@]}" "$inside/$name" "$@" \
    2>"$w/$name.err" &
  pid=$!
}

# window_of TITLE_RE: waits up to 20 s for a top-level window whose title
# matches; sets `view` to its lines of the scene graph (empty: none).
window_of() {
  local i
  view=
  for ((i = 0; i < 40; i++)); do
    view=$(scene | awk -v re="$1" '/^\tView / { on = 0 }
      /^\tView .*role xdg_toplevel/ && match($0, "top-level window '"'"'" re) { on = 1 }
      on' | head -5)
    [ -n "$view" ] && return 0
    sleep 0.5
  done
}

# shot NAME: a screenshot of the whole output into $work/NAME.png.
shot() {
  rm -f "$work/shots/"*.png
  (cd "$work/shots" && on_weston timeout 10 weston-screenshooter >/dev/null 2>&1)
  mv "$work/shots/"*.png "$work/$1.png" 2>/dev/null
}

# What hidpi_probe reads in the part of screenshot NAME at SCALE inside the
# window's frame (the region the scene graph calls opaque, in logical
# pixels); `top` is where that part begins in the screenshot.
probe_content() {
  local scale=$1 name=$2 x0 y0 x1 y1
  read -r x0 y0 x1 y1 < <(sed -n \
    's/.*opaque: (\([0-9]*\), \([0-9]*\)) -> (\([0-9]*\), \([0-9]*\)).*/\1 \2 \3 \4/p' <<<"$view")
  top=$((y0 * scale))
  convert "$work/$name.png" \
    -crop "$(((x1 - x0) * scale))x$(((y1 - y0) * scale))+$((x0 * scale))+$top" \
    +repage -type TrueColor "$work/$name-content.bmp"
  read -r rows bad first toolbar _ < <("$probe" "$work/$name-content.bmp")
}

# mapped PATTERN: the files of the running process whose path matches.
mapped() { awk '{ print $NF }' "/proc/$pid/maps" | grep -E "$1" | sort -u; }

# The high-resolution test picture: 200 rows of 1-pixel checks, a black
# band, 200 rows of plasma to see movement by.
convert -size 4400x200 pattern:gray50 -size 4400x100 xc:black \
  \( -seed 5 -size 4400x200 plasma:fractal \) -append -type TrueColor "png24:$work/pic.png"
tiny_midi "$work/tune.mid"
"$pack" --stub "$wide" --picture "$work/pic.png" --sound "$work/tune.mid" --start K \
  -o "$w/Weit" >/dev/null
cp "$work/pic.png" "$w/pic.png"
cp "$werkstatt" "$w/Tormelin-Werkstatt"
title='Zelvorin  - Panorama: Weit  Groesse: 4400x500 Pixel'
# Where the receiver's files are, as this side sees them in /proc.
runtime=$w/home/.cache/tormelin/

echo "== the show at scale 1 (its runtime unpacked on the way)"
start_weston 1
run_inside Weit WAYLAND_DISPLAY=wayland-0 --
window_of "Zelvorin"
check "window appears" test -n "$view"
sleep 1
shot s1
probe_content 1 s1
tb1=$toolbar
check "scale 1: 1-pixel checks ($rows rows, $bad wrong neighbours)" test "$rows" = 200 -a "$bad" = 0
kill -TERM "$pid"
wait_exit "$pid" 10
stop_weston

echo "== the show at scale 2"
start_weston 2
run_inside Weit WAYLAND_DISPLAY=wayland-0 --
window_of "Zelvorin"
check "window appears" test -n "$view"
check "exact title" grep -qF "top-level window '$title'" <<<"$view"
check "maximised over the whole output ($(grep -o 'position: .*' <<<"$view"))" \
  grep -q 'position: (0, 0) -> (1920, 1080)' <<<"$view"
check "no X display in the show's environment" \
  test -z "$(tr '\0' '\n' <"/proc/$pid/environ" | grep '^DISPLAY=')"
platform=$(mapped 'plugins/platforms/')
check "the carried Wayland platform mapped ($platform)" \
  test "$platform" != "${platform#"$runtime"*/plugins/platforms/libqwayland-generic.so}" -a \
  "$(wc -l <<<"$platform")" = 1
check "the title bar drawn by the carried decoration" \
  test -n "$(mapped "^$runtime.*/plugins/wayland-decoration-client/libbradient.so")"
client=$(mapped '/libwayland-client\.so')
if [ "$suite" = bullseye ]; then  # 1.18 there, older than the build's
  check "the carried Wayland client library ($client)" \
    test "$client" != "${client#"$runtime"*/sys/libwayland-client/}"
else
  check "the desktop's Wayland client library ($client)" \
    test "$client" != "${client#"$root"/usr/lib/}"
fi
sleep 1
shot s2
probe_content 2 s2
check "scale 2: 1-pixel checks in the screen's own pixels ($rows rows, $bad wrong neighbours)" \
  test "$rows" = 200 -a "$bad" = 0
check "the tool bar twice as tall as at scale 1 ($tb1, $toolbar pixels)" \
  test "$tb1" -gt 10 -a $((toolbar - 2 * tb1)) -ge -1 -a $((toolbar - 2 * tb1)) -le 1
sleep 1
shot s3
moved=$("$shift_probe" "$work/s2.png" "$work/s3.png" $((top + first + 320)) \
  $((top + first + 480)) 400)
check "moves by itself ($moved px in about a second)" test "${moved:-0}" -le -10
check "the sound file while it runs" test -e "$w/tmp/Weit_pano-sound.mid"
kill -TERM "$pid"
wait_exit "$pid" 10
check "ends on SIGTERM ($status)" test "$status" = 0
check "no temporary files left ($(ls -A "$w/tmp"))" test -z "$(ls -A "$w/tmp")"
check "nothing on stderr ($(head -c 300 "$w/Weit.err"))" test ! -s "$w/Weit.err"

echo "== the Werkstatt opens a picture (a Wayland session named only by XDG_SESSION_TYPE)"
run_inside Tormelin-Werkstatt XDG_SESSION_TYPE=wayland -- "$inside/pic.png"
window_of "pic – Tormelin-Werkstatt"
check "the picture's window appears" test -n "$view"
check "on the carried Wayland platform" \
  test -n "$(mapped "^$runtime.*/plugins/platforms/libqwayland-generic.so")"
kill -TERM "$pid"
wait_exit "$pid" 10
check "ends on SIGTERM ($status)" test "$status" = 0
stop_weston
finish
