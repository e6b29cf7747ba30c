#!/usr/bin/env bash
# What the portable files carry, told and unpacked: each answers --licences
# alone, the same list, without unpacking anything, and the list names every
# library, plugin and SoundFont of the runtime's file list; a show started
# with --licences shows itself. The runtime, unpacked, is the file list and
# holds none of the libraries left out of it.
# Run under xvfb-run; arguments: the runtime's file list, the packer, the
# three portable files.
set -uo pipefail
listing=$1
pack=$2
shift 2
files=("$@")

source "$(dirname "$0")/lib.sh"

echo "== --licences"
for f in "${files[@]}"; do
  XDG_CACHE_HOME=$work/fresh-cache timeout 10 "$f" --licences >"$work/$(basename "$f").txt" 2>&1
  check "$(basename "$f") --licences answers ($?)" test $? = 0
  check "$(basename "$f"): the same list" cmp -s "$work/$(basename "${files[0]}").txt" \
    "$work/$(basename "$f").txt"
done
check "answered without unpacking the runtime" test ! -e "$work/fresh-cache"
told=$work/$(basename "${files[0]}").txt
check "the list names Tormelin's licence" grep -q "MIT" "$told"
unnamed=()
while read -r _ path; do
  case $path in
    bin/tormelin-*) continue ;;  # the programs themselves
  esac
  grep -qwF -- "$(basename "$path")" "$told" || unnamed+=("$path")
done < <(tail -n +2 "$listing")
check "every carried file is named (not: ${unnamed[*]:-})" test ${#unnamed[@]} = 0
# Each part with a version and a licence: "  SOURCE VERSION: LICENCE".
check "each part has a version and a licence" \
  test "$(grep -c '^  [a-z0-9][^ ]* [^ ]*[0-9][^ ]*: .' "$told")" -ge 10

echo "== a show started with --licences shows itself"
convert -size 1600x300 gradient:'#3a6ea5-#d9c27a' "$work/wide.jpg"
"$pack" --stub "${files[0]}" --picture "$work/wide.jpg" -o "$work/Breit" >/dev/null
"$work/Breit" --licences >"$work/show.txt" 2>&1 &
pid=$!
wid=$(viewer_window)
check "the show's window appears" test -n "$wid"
check "no list printed" test ! -s "$work/show.txt"
[ -n "$wid" ] && close_viewer

echo "== the unpacked runtime"
# Its folder is named by the runtime's id, the list's first line.
rt=$XDG_CACHE_HOME/tormelin/$(head -1 "$listing" | sed -n 's/^runtime \([0-9a-f]*\):.*/\1/p')
check "the show's runtime folder is there ($rt)" test -d "$rt"
missing=()
while read -r _ path; do
  [ -e "$rt/$path" ] || missing+=("$path")
done < <(tail -n +2 "$listing")
check "it holds the file list (missing: ${missing[*]:-})" test ${#missing[@]} = 0
# What the lean runtime leaves out: SDL's video and resampling parts, the
# mixer's other decoders, and what only FluidSynth's drivers, shell and
# DLS loader need (JACK with Berkeley DB, PulseAudio's client, readline,
# libinstpatch).
dropped=()
for lib in libsamplerate libmodplug libopusfile libvorbisfile libXcursor libXi libXrandr \
  libXss libdecor-0 libjack libdb- libpulse libasyncns libreadline libinstpatch; do
  found=$(find "$rt" -name "$lib*" | head -1)
  [ -n "$found" ] && dropped+=("${found#$rt/}")
done
check "none of the left-out parts (found: ${dropped[*]:-})" test ${#dropped[@]} = 0
# Nothing under GPL-3 (but the GCC runtime with its exception) or Sleepycat.
if [ -f "$rt/share/licences.txt" ]; then
  bad=$(grep -E '^  [^ ]+ [^ ]+: (.* )?(GPL-3|Sleepycat)' "$rt/share/licences.txt" |
        grep -v 'GPL-3+ with GCC-Runtime-Library exception$')
else
  bad="(no share/licences.txt)"
fi
check "no GPL-3 part without the runtime exception, none Sleepycat (found: ${bad:-})" test -z "$bad"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
