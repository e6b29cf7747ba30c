#!/usr/bin/env bash
# The wide viewer on a 3840x2160 screen whose desktop asks for 200 % (the X
# resource Xft.dpi: 192), then at ratio 1 and at QT_SCALE_FACTOR=1.5: the
# picture at 100 % in the screen's own pixels (1-pixel checks stay 1-pixel
# checks, the copies meet without a seam), the tool bar at the desktop's
# scale, the picture moving and following a drag to the pixel, the marker on
# its point. Run under xvfb-run with a 3840x2160 screen and -noreset (so that
# the resource outlives xrdb); arguments: the viewer, the packer,
# hidpi_probe and shift_probe.
set -uo pipefail
viewer=$1
pack=$2
probe=$3
shift_probe=$4

set_dpi() { echo "Xft.dpi: $1" | xrdb -nocpp -merge; }
set_dpi 192
source "$(dirname "$0")/lib.sh"

# 4400 x 500: 200 rows of 1-pixel checks, a black band with a green square
# whose bottom right corner touches the hotspot (1000, 280), then 200 rows
# of plasma to see movement by.
convert -size 4400x200 pattern:gray50 \
  \( -size 4400x100 xc:black -fill '#00ff00' -draw 'rectangle 984,64 999,79' \) \
  \( -seed 5 -size 4400x200 plasma:fractal \) -append -type TrueColor "png24:$work/pic.png"
"$pack" --stub "$viewer" --picture "$work/pic.png" --hotspot 1000,280,Punkt -o "$work/Weit" >/dev/null

# A screenshot, and what hidpi_probe reads in it.
shot() {  # shot NAME
  sleep 0.4
  import -window root "$work/$1.bmp"
  read -r rows bad first toolbar dx dy < <("$probe" "$work/$1.bmp")
}
shift_of() {  # shift_of BEFORE AFTER MAX: the picture's sideways move
  "$shift_probe" "$work/$1.bmp" "$work/$2.bmp" $((first + 320)) $((first + 480)) "$3"
}
# The checks are whole: 200 rows of them across the screen, every
# neighbour alternating (no doubled or missing column, no gap).
checks_whole() {  # checks_whole WHAT
  check "$1: 1-pixel checks ($rows rows, $bad wrong neighbours)" test "$rows" = 200 -a "$bad" = 0
}
marker_on_point() {
  check "marker on its point ($dx $dy)" test "$dy" != none -a "${dx#-}" -le 1 -a "${dy#-}" -le 1
}
# Drags the stopped picture 1200 screen pixels to the left (the seam
# between the copies comes into view) and takes SHOT while held.
drag_left() {  # drag_left SHOT BEFORE
  local y=$((first + 400))
  xdotool mousemove 3000 "$y" mousedown 1
  sleep 0.2
  xdotool mousemove 1800 "$y"
  shot "$1"
  xdotool mouseup 1
  local moved
  moved=$(shift_of "$2" "$1" 1250)
  check "a drag of 1200 pixels moves the picture 1200 pixels ($moved)" test "$moved" = -1200
}

echo "== Xft.dpi 192: ratio 2"
start_viewer "$work/Weit"
xdotool key space h
shot r2
checks_whole "ratio 2"
marker_on_point
tb2=$toolbar
xdotool key space
sleep 0.5
xdotool key space
shot r2b
moved=$(shift_of r2 r2b 200)
check "moves by itself ($moved px in half a second)" test "$moved" -le -10
drag_left r2d r2b
checks_whole "ratio 2, the seam in view"
close_viewer

echo "== Xft.dpi 96: ratio 1"
set_dpi 96
start_viewer "$work/Weit"
xdotool key space
shot r1
checks_whole "ratio 1"
tb1=$toolbar
check "the tool bar twice as tall at ratio 2 ($tb1, $tb2 pixels)" \
  test "$tb1" -gt 10 -a $((tb2 - 2 * tb1)) -ge -1 -a $((tb2 - 2 * tb1)) -le 1
close_viewer

echo "== QT_SCALE_FACTOR=1.5"
QT_SCALE_FACTOR=1.5 start_viewer "$work/Weit"
xdotool key space h
shot f1
checks_whole "ratio 1.5"
marker_on_point
tb15=$toolbar
check "the tool bar 1.5 times as tall ($tb15 pixels)" \
  test $((2 * tb15 - 3 * tb1)) -ge -2 -a $((2 * tb15 - 3 * tb1)) -le 2
drag_left f1d f1
checks_whole "ratio 1.5, the seam in view"
close_viewer

finish
