#!/usr/bin/env bash
# The built wide viewer, packed by tormelin-pack, on an X server with a window
# manager. Run under xvfb-run (1920x1080); arguments: the viewer stub and the
# packer.
set -uo pipefail
stub=$1
pack=$2

source "$(dirname "$0")/lib.sh"

visible_window() { xdotool search --onlyvisible --pid "$1" >/dev/null 2>&1; }

# Fixtures made here: a picture and a short MIDI file.
convert -size 3000x400 gradient:'#3a6ea5-#d9c27a' "$work/pano.jpg"
tiny_midi "$work/tune.mid"
hot=""
for k in 0 1 2 3 4 5 6 7 8 9; do
  [ $k -gt 0 ] && hot+="|"
  if [ $k -lt 3 ]; then hot+="$k#$((100 * k + 400))#60#Gipfel Nummer $k"; else hot+="$k#0#0#"; fi
done
printf '%s' "$hot" >"$work/hot.txt"

echo "== packaged viewer: title, temporary files, closing"
"$pack" --stub "$stub" --picture "$work/pano.jpg" --hotspots "$work/hot.txt" \
  --sound "$work/tune.mid" --start K -o "$work/Alpen Blick" >/dev/null
start_viewer "$work/Alpen Blick"
title=$(xdotool getwindowname "$wid" 2>/dev/null)
check "exact title" test "$title" = "Zelvorin  - Panorama: Alpen Blick  Groesse: 3000x400 Pixel"
# The window may show before the picture is in: the file goes once it is.
for _ in $(seq 1 30); do
  [ -e "$TMPDIR/Alpen Blick_pic_pano.tmp" ] || break
  sleep 0.1
done
check "temporary picture gone once the picture is in" test ! -e "$TMPDIR/Alpen Blick_pic_pano.tmp"
check "sound file present while running" test -s "$TMPDIR/Alpen Blick_pano-sound.mid"
sleep 1
import -window root "$work/shot.png"
# The picture lies in the middle of the screen, not black.
centre=$(convert "$work/shot.png" -crop 1x1+960+500 -format '%[fx:int(255*(r+g+b)/3)]' info:)
check "picture drawn (centre brightness $centre)" test "${centre:-0}" -gt 40
# Stop, then H: the red markers of the three records with text, 100 pixels
# apart, 60 pixels below the picture's top.
click_toolbar 804  # stop
click_toolbar 612  # H
xdotool mousemove 5 5
sleep 0.5
import -window root "$work/markers.png"
client_geometry "$wid"
row=$((cy + (ch - 400 - 41) / 2 + 60 + 6))
reds=$(convert "$work/markers.png" -crop 1920x1+0+$row +repage txt:- |
  awk -F'[,:() ]+' '/^[0-9]/ { if ($3 > 230 && $4 < 40 && $5 < 40) print $1 }' |
  awk 'NR == 1 || $1 != last + 1 { print } { last = $1 }' | paste -sd' ')
spaced=no
for x in $reds; do
  case " $reds " in *" $((x + 100)) "*) case " $reds " in *" $((x + 200)) "*) spaced=yes ;; esac ;; esac
done
check "red markers 100 px apart after H (marker starts: $reds)" test $spaced = yes
close_viewer
check "sound file deleted" test ! -e "$TMPDIR/Alpen Blick_pano-sound.mid"
check "no temporary files left" test -z "$(ls -A "$TMPDIR")"

echo "== bare stub: the one message, no main window"
cp "$stub" "$work/Nackt"
"$work/Nackt" &
pid=$!
box=$(timeout 15 xdotool search --sync --onlyvisible --name '^Nackt$' | head -1)
check "message box titled with the program name" test -n "$box"
check "main window never shown" bash -c '! xdotool search --onlyvisible --name "^Zelvorin" >/dev/null 2>&1'
xdotool windowactivate --sync "$box" >/dev/null 2>&1
xdotool key --clearmodifiers Return
wait_exit $pid 5
check "ends after OK, a failed start ($status)" test "$status" = 1

echo "== package without the hotspot marker: ends quietly"
{ cat "$stub"; printf '{*pano*}'; cat "$work/pano.jpg"; printf 'K'; } >"$work/Kaputt"
chmod +x "$work/Kaputt"
"$work/Kaputt" &
pid=$!
seen=no
for _ in $(seq 1 30); do
  visible_window $pid && seen=yes
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
wait_exit $pid 5
check "ends by itself, a failed start ($status)" test "$status" = 1
check "no window at all" test $seen = no
check "nothing left behind" test -z "$(ls -A "$TMPDIR")"

finish
