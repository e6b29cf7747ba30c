#!/usr/bin/env bash
# How the viewers end: a close the moment the window maps (start-up still
# runs), the signals of a desktop that goes away, their exit status, and
# file names that are not plain UTF-8 text. Run under xvfb-run (1920x1080);
# arguments: the two stubs and the packer.
set -uo pipefail
wide=$1
tall=$2
pack=$3

source "$(dirname "$0")/lib.sh"

convert -size 2600x300 gradient:'#3a6ea5-#d9c27a' "$work/wide.jpg"
convert -size 600x3000 gradient:'#3a6ea5-#d9c27a' "$work/tall.jpg"
tiny_midi "$work/tune.mid"

# packed STUB PICTURE NAME [SOUND]: a packed viewer file $work/NAME.
packed() {
  "$pack" --stub "$1" --picture "$2" ${4:+--sound "$4"} --start K -o "$work/packed" --force \
    >/dev/null && mv "$work/packed" "$work/$3"
}

# Starts $1 with the signals a desktop would leave it (a background job of
# a script has SIGINT ignored) and waits until it maps a window, asking
# as often as it can: sets pid and wid (empty when no window showed).
launch() {
  env --default-signal=INT,HUP "$1" 2>/dev/null &
  pid=$!
  wid=
  local i
  for ((i = 0; i < 1500; i++)); do
    wid=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1)
    [ -n "$wid" ] && break
    kill -0 "$pid" 2>/dev/null || break
  done
}

# ended NAME: the viewer pid ended within a second with status 0 and left
# nothing in the temporary directory.
ended() {
  wait_exit "$pid" 1
  check "$1: ends within a second, exit 0 ($status)" test "$status" = 0
  [ "$status" = timeout ] && kill -9 "$pid" 2>/dev/null
  check "$1: no temporary file left ($(ls -A "$TMPDIR" | paste -sd,))" test -z "$(ls -A "$TMPDIR")"
  rm -rf "${TMPDIR:?}"/*
}

echo "== a close the moment the window maps"
packed "$tall" "$work/tall.jpg" "Turm still"
packed "$tall" "$work/tall.jpg" "Turm Klang" "$work/tune.mid"
packed "$wide" "$work/wide.jpg" "Breit Klang" "$work/tune.mid"
for name in "Turm still" "Turm Klang" "Breit Klang"; do
  for run in 1 2 3; do
    launch "$work/$name"
    [ -n "$wid" ] && wmctrl -i -c "$wid"
    ended "$name, close at map $run"
  done
done

echo "== signals end it as closing the window does"
for case in "Breit Klang TERM" "Breit Klang INT" "Breit Klang HUP" \
            "Turm Klang TERM" "Turm Klang HUP" "Turm still INT"; do
  name=${case% *}
  sig=${case##* }
  launch "$work/$name"
  check "$name: window shown" test -n "$wid"
  sleep 0.7
  case $name in
    *Klang) check "$name: sound file there" test -n "$(ls "$TMPDIR"/*_pano-sound.mid 2>/dev/null)" ;;
  esac
  kill -s "$sig" "$pid"
  ended "$name, SIG$sig"
done

echo "== a signal while a message box is open over the window"
launch "$work/Breit Klang"
click_toolbar 676  # ?
box=$(timeout 5 xdotool search --sync --onlyvisible --name '^Breit Klang$' 2>/dev/null | head -1)
check "about box open" test -n "$box"
kill -s TERM "$pid"
ended "about box, SIGTERM"

echo "== a signal the program was started with ignored stays ignored (nohup)"
(trap '' HUP && exec "$work/Turm still") 2>/dev/null &
pid=$!
wid=$(timeout 15 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -1)
kill -s HUP "$pid"
sleep 0.5
check "still running after SIGHUP" kill -0 "$pid"
wmctrl -i -c "$wid"
ended "nohup, then closed"

echo "== exit status of a failed start"
{ cat "$wide"; printf '{*pano*}'; cat "$work/wide.jpg"; printf 'K'; } >"$work/Kaputt"
chmod +x "$work/Kaputt"
"$work/Kaputt" 2>/dev/null &
pid=$!
wait_exit "$pid" 10
check "broken package: exit 1 ($status)" test "$status" = 1
check "broken package: nothing left" test -z "$(ls -A "$TMPDIR")"

echo "== names: bytes kept for the files, shown as text"
# A name as ZIP files made on Windows give it (Latin-1 byte FC), a leading
# dot, a dot inside, a trailing .exe.
gipfel=$'Gipfel\xfc'
for case in "$gipfel|Gipfelü" ".Alpen|.Alpen" "Rundblick 1.5|Rundblick 1.5" "Berg.exe|Berg"; do
  file=${case%|*}
  shown=${case#*|}
  packed "$wide" "$work/wide.jpg" "$file" "$work/tune.mid"
  launch "$work/$file"
  title=$(xdotool getwindowname "$wid" 2>/dev/null)
  check "$shown: title ($title)" test "$title" = "Zelvorin  - Panorama: $shown  Groesse: 2600x300 Pixel"
  check "$shown: sound file under the name's bytes" test -f "$TMPDIR/${file%.exe}_pano-sound.mid"
  wmctrl -i -c "$wid"
  ended "$shown"
done

echo "== without TMPDIR: the user's own directory"
runtime=$XDG_RUNTIME_DIR
unset TMPDIR
launch "$work/Breit Klang"
check "in XDG_RUNTIME_DIR" test -f "$runtime/Breit Klang_pano-sound.mid"
wmctrl -i -c "$wid"
wait_exit "$pid" 2
check "gone after closing ($status)" test "$status" = 0 -a ! -e "$runtime/Breit Klang_pano-sound.mid"
unset XDG_RUNTIME_DIR
own=/tmp/tormelin-$(id -u)
name="Breit Klang $$"
cp "$work/Breit Klang" "$work/$name"
launch "$work/$name"
check "in $own" test -f "$own/${name}_pano-sound.mid"
check "$own is 0700 and the user's" test "$(stat -c %a:%u "$own")" = "700:$(id -u)"
wmctrl -i -c "$wid"
wait_exit "$pid" 2
check "gone after closing ($status)" test "$status" = 0 -a ! -e "$own/${name}_pano-sound.mid"
export TMPDIR=$work/tmp XDG_RUNTIME_DIR=$runtime

finish
