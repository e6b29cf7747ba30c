#!/usr/bin/env bash
# Hostile packages: each viewer either shows its window (and ends with 0 when
# it is closed) or fails its start (exit 1) within five seconds, never crashes, keeps its memory near what an allowed picture
# needs, and leaves no temporary file behind once it has ended. Run under
# xvfb-run (1920x1080); arguments: the two stubs.
set -uo pipefail
wide=$1
tall=$2
here=$(cd "$(dirname "$0")" && pwd)

source "$here/lib.sh"

# The largest picture a viewer accepts for resizing is 30 megapixels; with
# Qt, fonts and sound it must stay well below what a decoded 60000 x 60000
# picture (14 GB) or the PNG bomb (1.6 GB) would take.
limit_mb=400

convert -size 1200x300 gradient:'#3a6ea5-#d9c27a' "$work/good.jpg"

for stub in "$wide" "$tall"; do
  kind=$(basename "$stub")
  echo "== $kind"
  mkdir -p "$work/$kind"
  for name in $(python3 "$here/hostile_files.py" "$stub" "$work/good.jpg" "$work/$kind"); do
    "$work/$kind/$name" 2>"$work/$kind/$name.err" &
    pid=$!
    shown=no
    peak=0
    for _ in $(seq 1 50); do
      kill -0 $pid 2>/dev/null || break
      hwm=$(awk '/VmHWM/ { print int($2 / 1024) }' /proc/$pid/status 2>/dev/null)
      [ -n "$hwm" ] && [ "$hwm" -gt "$peak" ] && peak=$hwm
      if xdotool search --onlyvisible --pid $pid >/dev/null 2>&1; then
        shown=yes
        sleep 0.5
        hwm=$(awk '/VmHWM/ { print int($2 / 1024) }' /proc/$pid/status 2>/dev/null)
        [ -n "$hwm" ] && [ "$hwm" -gt "$peak" ] && peak=$hwm
        break
      fi
      sleep 0.1
    done
    if [ $shown = yes ]; then
      wmctrl -c Zelvorin
    fi
    wait_exit $pid 5
    expected=$([ $shown = yes ] && echo 0 || echo 1)
    check "$name: $( [ $shown = yes ] && echo shown || echo ended ), exit $status, peak ${peak} MB" \
      test "$status" = "$expected" -a "$peak" -lt $limit_mb
    check "$name: no temporary files left" test -z "$(ls -A "$TMPDIR")"
    rm -f "$TMPDIR"/* 2>/dev/null
  done
done

finish
