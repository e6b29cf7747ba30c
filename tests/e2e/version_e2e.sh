#!/usr/bin/env bash
# Versions and the packer's own viewers in the build tree: every program
# answers --version alone; a show answers it with itself, since its
# arguments are its own; tormelin-pack without --stub takes the built
# portable viewer that fits the picture and --list names it with its
# version. Run under xvfb-run; arguments: version, the packer, the wide and
# tall portable stubs, the wide and tall development viewers, the Werkstatt.
set -uo pipefail
version=$1
pack=$2
wide=$3
tall=$4
dev_wide=$5
dev_tall=$6
werkstatt=$7

source "$(dirname "$0")/lib.sh"

echo "== --version"
for case in "tormelin-pack:$pack" "Tormelin:$wide" "Tormelin-vertikal:$tall" \
  "Tormelin:$dev_wide" "Tormelin-vertikal:$dev_tall" "Tormelin-Werkstatt:$werkstatt"; do
  name=${case%%:*}
  file=${case#*:}
  said=$(XDG_CACHE_HOME=$work/fresh-cache timeout 10 "$file" --version 2>&1)
  check "$(basename "$file") --version ($said)" test "$said" = "$name $version"
done
check "the stubs answered without unpacking their runtime" test ! -e "$work/fresh-cache"

echo "== shows from the built viewers, chosen by the picture's shape"
convert -size 1600x300 gradient:'#3a6ea5-#d9c27a' "$work/wide.jpg"
convert -size 300x1600 gradient:'#d9c27a-#3a6ea5' "$work/tall.png"
said=$("$pack" --picture "$work/wide.jpg" -o "$work/Breit" 2>&1)
check "wide picture: the built wide viewer" grep -qF "using the wide viewer '$wide'" <<<"$said"
said=$("$pack" --picture "$work/tall.png" -o "$work/Hoch" 2>&1)
check "tall picture: the built tall viewer" grep -qF "using the tall viewer '$tall'" <<<"$said"
check "--list: wide viewer and version" grep -qx "viewer: Tormelin $version" < <("$pack" --list "$work/Breit")
check "--list: tall viewer and version" \
  grep -qx "viewer: Tormelin-vertikal $version" < <("$pack" --list "$work/Hoch")
check "shows are the stubs plus a package" cmp -s -n "$(stat -c %s "$wide")" "$wide" "$work/Breit"

echo "== a show started with --version shows itself"
"$work/Breit" --version >"$work/out.txt" 2>&1 &
pid=$!
wid=$(viewer_window)
check "window appears" test -n "$wid"
title=$(xdotool getwindowname "$wid" 2>/dev/null)
check "exact title ($title)" test "$title" = "Zelvorin  - Panorama: Breit  Groesse: 1600x300 Pixel"
close_viewer
check "no version printed ($(head -c 100 "$work/out.txt"))" test ! -s "$work/out.txt"
finish
