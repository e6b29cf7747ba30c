#!/usr/bin/env bash
# Big panoramas, made at test time: a 120-megapixel JPEG in each viewer
# (60000 x 2000 wide, 2000 x 60000 tall) opens, shows, moves and closes
# within the memory of one decoded picture and a margin; BMP, GIF and PNG
# pictures of 20000 x 3000 open in the wide viewer. Run under xvfb-run
# (1920x1080); arguments: the two stubs, the packer, big_picture_file and
# shift_probe.
set -uo pipefail
wide=$1
tall=$2
pack=$3
make=$4
probe=$5

source "$(dirname "$0")/lib.sh"

# Not black: the picture is drawn there.
drawn() {  # drawn SCREENSHOT X Y
  local px
  px=$(convert "$1" -format "%[fx:int(255*(p{$2,$3}.r+p{$2,$3}.g+p{$2,$3}.b))]" info:)
  [ "$px" -gt 60 ]
}

peak_mb() { awk '/VmHWM/ { print int($2 / 1024) }' "/proc/$1/status" 2>/dev/null; }

for run in "$wide 60000 2000 300 700 x" "$tall 2000 60000 700 1200 y"; do
  read -r stub w h from to axis <<<"$run"
  echo "== $(basename "$stub"): ${w}x${h} JPEG"
  "$make" jpeg "$w" "$h" "$work/big.jpg"
  "$pack" --stub "$stub" --picture "$work/big.jpg" -o "$work/Riesig" >/dev/null
  rm -f "$work/big.jpg"
  start_viewer "$work/Riesig"
  title=$(xdotool getwindowname "$wid" 2>/dev/null)
  check "title gives its size" test "$title" = "Zelvorin  - Panorama: Riesig  Groesse: ${w}x${h} Pixel"
  sleep 0.5
  import -window root "$work/a.png"
  sleep 1
  import -window root "$work/b.png"
  check "picture drawn" drawn "$work/b.png" 900 500
  d=$("$probe" "$work/a.png" "$work/b.png" "$from" "$to" 200 "$axis")
  check "moves ($d px in a second)" test "${d:-0}" -le -10
  limit=$((w * h * 4 / 1048576 + 100))
  peak=$(peak_mb "$pid")
  check "peak memory ${peak} MB, at most one picture and 100 MB ($limit MB)" test "${peak:-0}" -le "$limit"
  close_viewer
  rm -f "$work/Riesig"
done

echo "== wide viewer: BMP, GIF, PNG of 20000x3000"
for format in bmp gif png; do
  "$make" "$format" 20000 3000 "$work/big.$format"
  "$pack" --stub "$wide" --picture "$work/big.$format" -o "$work/Breit" >/dev/null
  rm -f "$work/big.$format"
  start_viewer "$work/Breit"
  title=$(xdotool getwindowname "$wid" 2>/dev/null)
  # The title's size is the size of the picture as read.
  check "$format: read at its size" test "$title" = "Zelvorin  - Panorama: Breit  Groesse: 20000x3000 Pixel"
  close_viewer
  rm -f "$work/Breit"
done
check "no temporary files left" test -z "$(ls -A "$TMPDIR")"

finish
