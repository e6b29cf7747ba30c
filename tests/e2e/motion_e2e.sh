#!/usr/bin/env bash
# The panorama moves by itself: screenshots a moment apart, compared by
# shift_probe. Run under xvfb-run (1920x1080); arguments: the viewer stub,
# the packer and shift_probe.
set -uo pipefail
stub=$1
pack=$2
probe=$3

source "$(dirname "$0")/lib.sh"

# A picture with features everywhere, so that any shift shows.
convert -seed 7 -size 3000x400 plasma:fractal "$work/wide.jpg"
convert -seed 9 -size 1960x400 plasma:fractal "$work/swing.jpg"

# Rows of the picture on the screen: the 400-pixel picture is centred above
# the 41-pixel tool bar in the window's client area.
band() {
  client_geometry "$1"
  top=$((cy + (ch - 400 - 41) / 2 + 50))
  bottom=$((top + 300))
}

shot() { import -window root "$work/$1.png"; }
shift_between() { "$probe" "$work/$1.png" "$work/$2.png" "$top" "$bottom" 200; }

echo "== continuous movement, left and then right"
"$pack" --stub "$stub" --picture "$work/wide.jpg" --start K -o "$work/Weit" >/dev/null
start_viewer "$work/Weit"
band "$wid"
sleep 1
shot a; sleep 1; shot b
dx=$(shift_between a b)
check "moved left in one second ($dx px)" test "$dx" -le -10

click_toolbar 772  # the right-direction button
xdotool mousemove 960 100
sleep 0.5
shot c; sleep 1; shot d
dx=$(shift_between c d)
check "moved right after the right-direction button ($dx px)" test "$dx" -ge 10
close_viewer

echo "== start mode A: a picture wider than the screen swings"
"$pack" --stub "$stub" --picture "$work/swing.jpg" --start A -o "$work/Schaukel" >/dev/null
start_viewer "$work/Schaukel"
band "$wid"
shot s0
left=0
right=0
for i in 1 2 3 4 5 6 7 8 9 10; do
  sleep 0.4
  shot s$i
  dx=$(shift_between s$((i - 1)) s$i)
  [ "$dx" -lt 0 ] && left=$((left + 1))
  [ "$dx" -gt 0 ] && right=$((right + 1))
done
check "swings both ways (left $left, right $right)" test $left -gt 0 -a $right -gt 0
close_viewer

finish
