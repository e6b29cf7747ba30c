#!/usr/bin/env bash
# The built tall viewer, packed by tormelin-pack, on an X server with a
# window manager. Run under xvfb-run (1920x1080); arguments: the stub, the
# packer and shift_probe.
set -uo pipefail
stub=$1
pack=$2
probe=$3

source "$(dirname "$0")/lib.sh"

convert -seed 5 -size 700x4000 plasma:fractal "$work/tall.jpg"
tiny_midi "$work/tune.mid"

echo "== packaged tall viewer"
"$pack" --stub "$stub" --picture "$work/tall.jpg" --sound "$work/tune.mid" --start K \
  -o "$work/Hoher Turm" >/dev/null
started=$(date +%s.%N)
start_viewer "$work/Hoher Turm"
title=$(xdotool getwindowname "$wid" 2>/dev/null)
check "exact title" test "$title" = "Zelvorin  - Panorama: Hoher Turm  Groesse: 700x4000 Pixel"
state=$(xprop -id "$wid" _NET_WM_STATE 2>/dev/null)
check "no task-bar entry ($state)" bash -c "grep -q _NET_WM_STATE_SKIP_TASKBAR <<<'$state'"
client_geometry "$wid"
check "borderless and maximised (${cw}x${ch} at y $cy)" test "$cy" -eq 0 -a "$cw" -eq 1920 -a "$ch" -eq 1080
# The window may show before the picture is in: the file goes once it is.
for _ in $(seq 1 30); do
  [ -e "$TMPDIR/Hoher Turm_pic_pano.tmp" ] || break
  sleep 0.1
done
check "temporary picture gone once the picture is in" test ! -e "$TMPDIR/Hoher Turm_pic_pano.tmp"

# Moving up: the picture's columns shift upwards between two screenshots.
sleep 1
import -window root "$work/a.png"
sleep 1
import -window root "$work/b.png"
dy=$("$probe" "$work/a.png" "$work/b.png" 700 1200 200 y)
check "moves up ($dy px in a second)" test "$dy" -le -10

# The side menu: olive controls in the right strip now, gone after ten
# seconds, back when the mouse moves over the strip.
olive() {  # olive pixels in the strip below the glyph
  convert "$1" -crop 30x500+1885+60 +repage txt:- |
    awk -F'[,:() ]+' '/^[0-9]/ && $3 > 100 && $4 > 100 && $5 < 40 { n++ } END { print n + 0 }'
}
check "menu shown at first ($(olive "$work/a.png") olive pixels)" test "$(olive "$work/a.png")" -gt 50
now=$(date +%s.%N)
sleep "$(awk -v s="$started" -v n="$now" 'BEGIN { d = 11.5 - (n - s); print (d > 0 ? d : 0) }')"
import -window root "$work/c.png"
check "menu hidden after ten seconds ($(olive "$work/c.png") olive pixels)" test "$(olive "$work/c.png")" -lt 10
xdotool mousemove 1890 700
sleep 0.5
import -window root "$work/d.png"
check "menu back over the strip" test "$(olive "$work/d.png")" -gt 50

# The quit button: the lowest of the menu's buttons.
xdotool mousemove $((1920 - 40 + 8 + 4 + 10)) $((10 + 532 + 10)) click 1
wait_exit $pid 5
check "quit ends it ($status)" test "$status" = 0
check "its temporary files are gone" test -z "$(ls -A "$TMPDIR")"

finish
