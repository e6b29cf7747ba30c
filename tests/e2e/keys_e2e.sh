#!/usr/bin/env bash
# Keys and the wheel as a desktop delivers them (XTEST through xdotool).
# Run under xvfb-run (1920x1080); arguments: the wide stub, the tall stub,
# the packer and shift_probe.
set -uo pipefail
stub=$1
tall_stub=$2
pack=$3
probe=$4

source "$(dirname "$0")/lib.sh"

convert -seed 7 -size 3000x400 plasma:fractal "$work/wide.jpg"
convert -seed 5 -size 700x4000 plasma:fractal "$work/tall.jpg"

shot() { import -window root "$work/$1.png"; }
# Sideways shift of the picture between two screenshots, in rows of the
# picture (the 400-pixel picture centred above the 41-pixel tool bar).
dx_between() {
  client_geometry "$wid"
  local top=$((cy + (ch - 400 - 41) / 2 + 50))
  "$probe" "$work/$1.png" "$work/$2.png" "$top" $((top + 300)) 200
}
moved() {  # moved A B: the shift over half a second
  shot "$1"
  sleep 0.5
  shot "$2"
  dx_between "$1" "$2"
}
# Height of the picture on the screen: the non-black rows above the tool bar.
picture_height() {
  shot h
  client_geometry "$wid"
  convert "$work/h.png" -crop 300x$((ch - 41))+810+"$cy" +repage -fuzz 3% -trim \
    -format '%h' info:
}
key() { xdotool key "$@"; sleep 0.3; }
# The picture's height once it is `$1` rows, waiting up to five seconds for
# the new size to be drawn (a busy machine draws it late); else the last seen.
height_reaching() {
  local h
  for _ in $(seq 20); do
    h=$(picture_height)
    [ "$h" = "$1" ] && break
    sleep 0.25
  done
  echo "$h"
}

echo "== wide viewer"
"$pack" --stub "$stub" --picture "$work/wide.jpg" --start K -o "$work/Weit" >/dev/null
start_viewer "$work/Weit"
# Space goes in once the picture moves: pressed before the show has started,
# the start would switch the movement on again.
# (The probe answers its limit, 200, when it finds no picture to compare.)
seen_moving() { [ "$1" -ne 0 ] && [ "${1#-}" -lt 200 ]; }
for _ in $(seq 20); do
  dx=$(moved a b)
  seen_moving "$dx" && break
done
check "moves by itself after the start ($dx px)" seen_moving "$dx"
key space
dx=$(moved a b)
check "Space stops ($dx px)" test "$dx" -eq 0
key space
key Right
dx=$(moved a b)
check "Space starts, Right turns right ($dx px)" test "$dx" -ge 5

key F11
client_geometry "$wid"
check "F11: full screen without frame (${cw}x${ch} at y $cy)" \
  test "$cy" -eq 0 -a "$cw" -eq 1920 -a "$ch" -eq 1080
dx=$(moved c d)
check "the movement goes on in full screen ($dx px)" test "$dx" -ge 5
key Escape
client_geometry "$wid"
check "Esc: back to the maximised window (y $cy)" test "$cy" -gt 0 -a "$ch" -lt 1080

# The first size change after start-up only shows the value.
key plus
key plus
h=$(height_reaching 440)
check "+ twice: 110 % ($h rows)" test "$h" -eq 440
xdotool mousemove 960 300 click 4
sleep 0.5
h=$(height_reaching 460)
check "wheel up over the picture: 115 % ($h rows)" test "$h" -eq 460
key 0
h=$(height_reaching 400)
check "0: 100 % ($h rows)" test "$h" -eq 400

key ctrl+q
wait_exit "$pid" 5
check "Ctrl+Q ends it ($status)" test "$status" = 0

echo "== tall viewer"
"$pack" --stub "$tall_stub" --picture "$work/tall.jpg" --start K -o "$work/Turm" >/dev/null
start_viewer "$work/Turm"
moved_y() {  # the vertical shift over half a second
  shot e
  sleep 0.5
  shot f
  "$probe" "$work/e.png" "$work/f.png" 700 1200 200 y
}
for _ in $(seq 20); do
  dy=$(moved_y)
  seen_moving "$dy" && break
done
check "moves by itself after the start ($dy px)" seen_moving "$dy"
key space
dy=$(moved_y)
check "Space stops ($dy px)" test "$dy" -eq 0
key F1
box=$(timeout 5 xdotool search --sync --onlyvisible --name '^Turm$' | head -1)
check "F1 shows the about box" test -n "$box"
key Return
# The keys work again once the box is gone.
key ctrl+w
wait_exit "$pid" 5
check "Ctrl+W ends it ($status)" test "$status" = 0
check "no temporary file left" test -z "$(ls -A "$TMPDIR")"

finish
