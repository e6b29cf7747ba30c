#!/usr/bin/env bash
# Packed wide viewers with a MIDI and with an MP3 sound, their sound sent to
# SDL's disk driver. Run under xvfb-run; arguments: the viewer stub, the
# packer and the sound fixture tool.
set -uo pipefail
stub=$1
pack=$2
fixture=$3

source "$(dirname "$0")/lib.sh"

convert -size 2600x300 gradient:'#3a6ea5-#d9c27a' "$work/pano.jpg"
"$fixture" make "$work" || { echo "FAILED: sound fixtures"; exit 1; }
printf '0#0#0#' >"$work/hot.txt"
for k in 1 2 3 4 5 6 7 8 9; do printf '|%d#0#0#' $k >>"$work/hot.txt"; done
export SDL_AUDIODRIVER=disk

# play NAME SOUND: runs the packed viewer about 2.7 s, closes it; sets
# `loud` (10 ms windows with sound) and `bursts` (separate plays heard).
play() {
  local name=$1 sound=$2
  "$pack" --stub "$stub" --picture "$work/pano.jpg" --hotspots "$work/hot.txt" \
    --sound "$work/$sound" --start K -o "$work/$name" >/dev/null
  export SDL_DISKAUDIOFILE="$work/$name.raw"
  start_viewer "$work/$name" "$work/$name.err"
  check "$name: sound file present while running" test -s "$TMPDIR/$name$suffix"
  sleep 2.7
  close_viewer
  check "$name: sound file deleted" test ! -e "$TMPDIR/$name$suffix"
  check "$name: nothing on stderr" test ! -s "$work/$name.err"
  read -r loud bursts < <("$fixture" level "$work/$name.raw")
}

echo "== MIDI sound: heard, and heard again after its end"
suffix=_pano-sound.mid
play "Klang Midi" tune.mid
check "MIDI: sound in the output ($loud loud windows)" test "${loud:-0}" -ge 50
check "MIDI: at least two plays ($bursts)" test "${bursts:-0}" -ge 2

echo "== MP3 sound"
suffix=_pano-sound.mp3
play "Klang Mp3" tone.mp3
check "MP3: sound in the output ($loud loud windows)" test "${loud:-0}" -ge 150

check "no temporary files left" test -z "$(ls -A "$TMPDIR")"
finish
