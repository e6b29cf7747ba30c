#!/usr/bin/env bash
# The Werkstatt as a maker uses it, through XTEST (xdotool): hotspots placed
# by clicking the picture, texts typed, saved through the file dialog; then
# a show of the packer opened, changed and saved again.
# Run under xvfb-run (1920x1080); arguments: the portable Werkstatt, the
# packer, the wide and the tall stub.
set -uo pipefail
werkstatt=$1
pack=$2
stub=$3
tall_stub=$4

source "$(dirname "$0")/lib.sh"

# The three portable files differ in their program field alone.
for s in "$stub" "$tall_stub"; do
  differ=$(cmp -l "$werkstatt" "$s" | wc -l)
  check "$(basename "$s") and the Werkstatt differ in $differ bytes" test "$differ" -gt 0 -a "$differ" -le 64
done

# A bright picture (nothing in it near the view's dark grey), 3000 x 750.
convert -size 3000x750 gradient:yellow-orange -fill white -draw 'circle 1500,375 1600,420' \
  "$work/pic.jpg"

# The Werkstatt's window for file $1: sets pid and wid.
start_werkstatt() {
  "$werkstatt" "$1" 2>>"$work/werkstatt.log" &
  pid=$!
  # The first start of a new build unpacks its runtime first.
  wid=$(timeout 60 xdotool search --sync --onlyvisible --name "^$2.*Tormelin-Werkstatt" | head -1)
  check "window for $(basename "$1") appears" test -n "$wid"
  [ -n "$wid" ] || { finish; exit 1; }
  xdotool windowactivate --sync "$wid" 2>/dev/null
  sleep 1
}

# The picture on the screen: sets left, top and shown (its height) from a
# screenshot of the window's left part, the view's dark grey trimmed away.
find_picture() {
  local x y w h
  read -r x y w h < <(xwininfo -id "$wid" |
    awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
         /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }')
  import -window root "$work/screen.png"
  # Left half of the client area, below the menu bar, above the status bar.
  local geom
  geom=$(convert "$work/screen.png" -crop $((w / 2))x$((h - 80))+"$x"+$((y + 40)) +repage \
    -bordercolor '#303030' -border 1 -fuzz 8% -trim -format '%w %h %X %Y' info:)
  read -r _ shown ox oy <<<"$geom"
  left=$((x + ${ox#+} - 1))
  top=$((y + 40 + ${oy#+} - 1))
}

start_werkstatt "$work/pic.jpg" pic
find_picture
echo "picture shown ${shown} px high at $left,$top"
check "the picture is shown fitted (height $shown)" test "$shown" -gt 100

# Three clicks, a text typed after each.
points=("150 40" "420 120" "700 200")
texts=(Gipfel See Wald)
for k in 0 1 2; do
  read -r dx dy <<<"${points[$k]}"
  xdotool mousemove $((left + dx)) $((top + dy)) click 1
  sleep 0.4
  xdotool type --delay 30 "${texts[$k]}"
  sleep 0.2
done
xdotool key ctrl+s
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name 'Show speichern' | head -1)
check "Ctrl+S asks for a name" test -n "$dialog"
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 10 "$work/Alpen"
xdotool key Return
for _ in $(seq 50); do [ -x "$work/Alpen" ] && break; sleep 0.1; done
check "the show is written, executable" test -x "$work/Alpen"
sleep 0.5
title=$(xdotool getwindowname "$wid")
check "the title names the show without an asterisk ($title)" test "$title" = "Alpen – Tormelin-Werkstatt"

listing=$("$pack" --list "$work/Alpen")
echo "$listing"
# The Werkstatt made the wide viewer from its own file, byte for byte.
size=$(sed -n 's/^stub: \([0-9]*\) bytes$/\1/p' <<<"$listing")
check "the show's viewer is the wide stub ($size bytes)" \
  cmp -s <(head -c "$size" "$work/Alpen") "$stub"
# Picture pixel of a screen offset, and the tolerance of one screen pixel.
zoom=$(awk -v s="$shown" 'BEGIN { print s / 750 }')
for k in 0 1 2; do
  read -r dx dy <<<"${points[$k]}"
  line=$(grep "^  $((k + 1)): " <<<"$listing")
  check "hotspot $((k + 1)) at the clicked pixel: $line" awk -v l="$line" -v dx="$dx" -v dy="$dy" \
    -v z="$zoom" -v t="${texts[$k]}" 'BEGIN {
      split(l, f, /left |, top |, text /); x = f[2] + 0; y = f[3] + 0
      tol = 1 / z + 1
      ok = (x - dx / z) ^ 2 <= tol ^ 2 && (y - dy / z) ^ 2 <= tol ^ 2 && f[4] == "\"" t "\""
      exit !ok }'
done
xdotool key ctrl+q
wait_exit "$pid" 5
check "Ctrl+Q ends the saved Werkstatt ($status)" test "$status" = 0
# It remembers the show for the next start.
check "the show is remembered in the settings" \
  grep -q "Alpen" "$XDG_CONFIG_HOME/tormelin/werkstatt.conf"

# The show runs, and its markers show (H) in the viewer's red.
"$work/Alpen" 2>/dev/null &
vpid=$!
vwid=$(viewer_window)
check "the show runs" test -n "$vwid"
sleep 1
xdotool key space h
sleep 0.5
import -window root "$work/show.png"
red=$(convert "$work/show.png" -fill black +opaque '#ff0000' -fill white -opaque '#ff0000' \
  -format '%[fx:int(mean*w*h)]' info:)
check "its markers show ($red red pixels)" test "$red" -ge 100
kill "$vpid" 2>/dev/null
wait "$vpid" 2>/dev/null

# A show of the packer: opened, a hotspot added, saved under its name.
"$pack" --stub "$stub" --picture "$work/pic.jpg" --hotspot 100,100,Alt -o "$work/Alt" >/dev/null
start_werkstatt "$work/Alt" Alt
find_picture
xdotool mousemove $((left + 500)) $((top + 100)) click 1
sleep 0.4
xdotool type --delay 30 "Neu"
sleep 0.2
title=$(xdotool getwindowname "$wid")
check "changed: the title has an asterisk ($title)" test "$title" = "Alt* – Tormelin-Werkstatt"
xdotool key ctrl+s
sleep 1
listing=$("$pack" --list "$work/Alt")
check "saved under its name with both hotspots" \
  grep -q '^  1: left 100, top 100, text "Alt"' <<<"$listing"
check "the new one too" grep -q '^  2: .*text "Neu"' <<<"$listing"
xdotool key ctrl+q
wait_exit "$pid" 5
check "ends without asking ($status)" test "$status" = 0

# A desktop's end asks nothing: the unsaved show is kept beside the picture,
# nothing stays in the temporary folder.
start_werkstatt "$work/pic.jpg" pic
find_picture
xdotool mousemove $((left + 300)) $((top + 100)) click 1
sleep 0.4
xdotool type --delay 30 "Rest"
sleep 0.2
kill -TERM "$pid"
wait_exit "$pid" 10
check "SIGTERM ends it ($status)" test "$status" = 0
check "the unsaved show is kept beside the picture" \
  grep -q '^  1: .*text "Rest"' <("$pack" --list "$work/pic.ungespeichert")
check "nothing left in the temporary folder ($(ls -A "$TMPDIR"))" test -z "$(ls -A "$TMPDIR")"
# --help and --version answer without a window, from the portable file too.
DISPLAY= WAYLAND_DISPLAY= "$werkstatt" --help >"$work/out" 2>&1
status=$?
check "--help: the German usage ($status)" grep -q "^Aufruf: Tormelin-Werkstatt \[DATEI\]" "$work/out"
check "--version: the version" bash -c "DISPLAY= '$werkstatt' --version | grep -q '^Tormelin-Werkstatt [0-9]'"
DISPLAY= WAYLAND_DISPLAY= "$werkstatt" "$work/pic.jpg" 2>"$work/err"
status=$?
check "no display: status 1 ($status)" test "$status" = 1
check "no display: says so" grep -q "keine Anzeige" "$work/err"
finish
