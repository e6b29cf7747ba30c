#!/usr/bin/env bash
# The portable stub's own safety: a cut-off or damaged file, a spoilt cache,
# a cache folder that is a link, another user's or open to others, no place
# to write, and two first starts at the same time. Run under xvfb-run;
# arguments: the wide stub and the packer.
set -uo pipefail
stub=$1
pack=$2

source "$(dirname "$0")/lib.sh"

convert -size 2600x300 gradient:'#3a6ea5-#d9c27a' "$work/pano.jpg"
"$pack" --stub "$stub" --picture "$work/pano.jpg" --start K -o "$work/Rundblick" >/dev/null
show=$work/Rundblick
title_re='^Zelvorin  - Panorama: Rundblick  Groesse'

# starts NAME: runs the show with the given environment (the rest of the
# arguments), checks that its window appears and closes it.
starts() {
  local name=$1
  shift
  env "$@" "$show" 2>"$work/err" &
  pid=$!
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name "$title_re" | head -1)
  check "$name: the show starts" test -n "$wid"
  [ -n "$wid" ] && close_viewer
}

# refuses NAME FILE [ENV...]: FILE ends with status 1 and a message, at once.
refuses() {
  local name=$1 file=$2
  shift 2
  env "$@" timeout 20 "$file" >/dev/null 2>"$work/err"
  local status=$?
  check "$name: status 1 ($status)" test "$status" -eq 1
  check "$name: says why ($(head -c 160 "$work/err"))" grep -q "$(basename "$file"): " "$work/err"
}

# The runtime folder in cache root $1 (one is expected).
runtime_in() { find "$1" -mindepth 1 -maxdepth 1 -type d ! -name '.*' 2>/dev/null | head -1; }
leftovers() { find "$1" -mindepth 1 -maxdepth 1 -name '.part-*' 2>/dev/null | wc -l; }

size=$(stat -c %s "$stub")
read -r off len < <(readelf -S -W "$stub" | sed 's/^ *\[ *[0-9]*\]//' |
  awk '$1 == ".tormelin_runtime" { print $4, $5 }')
section_end=$((16#$off + 16#$len))

# Where the program part that the system loads ends: a file cut before
# that is refused by the system itself, before any of its code runs.
loaded_end=0
while read -r off len; do
  ((off + len > loaded_end)) && loaded_end=$((off + len))
done < <(readelf -l -W "$stub" | awk '$1 == "LOAD" { print $2, $5 }')

echo "== a cut-off or damaged file never runs"
for cut in $((loaded_end + 10)) $((section_end / 2)) $((section_end - 1000)) $((section_end + 100)); do
  head -c "$cut" "$show" >"$work/Cut$cut"
  chmod +x "$work/Cut$cut"
  refuses "cut at $cut of $size bytes" "$work/Cut$cut" XDG_CACHE_HOME="$work/cut-cache"
done
check "nothing unpacked from cut files" test -z "$(runtime_in "$work/cut-cache/tormelin")"
cp "$show" "$work/Kaputt"
printf 'XXXXXXXXXXXXXXXX' | dd of="$work/Kaputt" bs=1 seek=$((section_end - 9000000)) conv=notrunc 2>/dev/null
refuses "damaged runtime" "$work/Kaputt" XDG_CACHE_HOME="$work/bad-cache"
check "its half-made runtime is gone" test -z "$(ls -A "$work/bad-cache/tormelin")"

echo "== first start fills the cache, later starts use it"
cache=$work/cache
# Runtimes of other builds: one unused for 40 days goes, one used yesterday stays.
mkdir -p -m 700 "$cache/tormelin/0123456789abcdef0123456789abcdef/lib" \
  "$cache/tormelin/fedcba9876543210fedcba9876543210"
touch -d '40 days ago' "$cache/tormelin/0123456789abcdef0123456789abcdef"
touch -d '1 day ago' "$cache/tormelin/fedcba9876543210fedcba9876543210"
chmod 700 "$cache/tormelin"
starts "first start" XDG_CACHE_HOME="$cache"
check "a runtime unused for 40 days removed" \
  test ! -e "$cache/tormelin/0123456789abcdef0123456789abcdef"
check "one used yesterday kept" test -d "$cache/tormelin/fedcba9876543210fedcba9876543210"
rm -rf "$cache/tormelin/fedcba9876543210fedcba9876543210"
rt=$(runtime_in "$cache/tormelin")
check "runtime in the cache ($rt)" test -x "$rt/bin/tormelin-viewer"
check "cache folders are 0700" test "$(stat -c %a "$cache/tormelin") $(stat -c %a "$rt")" = "700 700"
ino=$(stat -c %i "$rt/lib/libQt6Core.so.6")
starts "later start" XDG_CACHE_HOME="$cache"
check "later start keeps the runtime" test "$(stat -c %i "$rt/lib/libQt6Core.so.6")" = "$ino"

echo "== a spoilt runtime is made again"
good=$(stat -c %s "$rt/lib/libQt6Core.so.6")
printf 'x' >>"$rt/lib/libQt6Core.so.6"
starts "after a library was changed" XDG_CACHE_HOME="$cache"
check "library restored" test "$(stat -c %s "$rt/lib/libQt6Core.so.6")" = "$good"
rm "$rt/plugins/platforms/libqxcb.so"
starts "after a plugin was removed" XDG_CACHE_HOME="$cache"
check "plugin restored" test -f "$rt/plugins/platforms/libqxcb.so"
cp "$rt/lib/libjpeg.so.62" "$work/jpeg" && cp "$work/jpeg" "$rt/lib/libjpeg.so.62"
ino=$(stat -c %i "$rt/lib/libjpeg.so.62")
# A second link holds the old file, so its inode number cannot be reused.
ln "$rt/lib/libjpeg.so.62" "$work/jpeg-held"
starts "after a library was rewritten unchanged" XDG_CACHE_HOME="$cache"
check "rewritten library replaced" test "$(stat -c %i "$rt/lib/libjpeg.so.62")" != "$ino"
check "no half-made runtimes left" test "$(leftovers "$cache/tormelin")" -eq 0

echo "== cache folders that are not the user's own are not used"
fallback=$TMPDIR/tormelin-runtime-$(id -u)
mkdir -p "$work/elsewhere"
mkdir -p "$work/linked"
ln -s "$work/elsewhere" "$work/linked/tormelin"
starts "cache folder is a link" XDG_CACHE_HOME="$work/linked"
check "nothing written through the link" test -z "$(ls -A "$work/elsewhere")"
check "runtime went to the temporary directory" test -n "$(runtime_in "$fallback")"
rm -rf "$fallback"
mkdir -p "$work/open/tormelin" && chmod 777 "$work/open/tormelin"
starts "cache folder open to others" XDG_CACHE_HOME="$work/open"
check "nothing written there" test -z "$(ls -A "$work/open/tormelin")"
if [ "$(id -u)" -eq 0 ]; then
  mkdir -p "$work/foreign/tormelin" && chmod 700 "$work/foreign/tormelin"
  chown 65534:65534 "$work/foreign/tormelin"
  starts "cache folder of another user" XDG_CACHE_HOME="$work/foreign"
  check "nothing written there" test -z "$(ls -A "$work/foreign/tormelin")"
fi
rm -rf "$fallback"
starts "cache cannot be made (read-only place)" XDG_CACHE_HOME=/proc/tormelin-test
check "runtime went to the temporary directory" test -n "$(runtime_in "$fallback")"
refuses "nowhere to write" "$show" XDG_CACHE_HOME=/proc/tormelin-test TMPDIR=/proc/tormelin-test

echo "== two first starts at the same time"
both=$work/both
env XDG_CACHE_HOME="$both" "$show" 2>"$work/err1" &
p1=$!
env XDG_CACHE_HOME="$both" "$show" 2>"$work/err2" &
p2=$!
sleep 1
for _ in $(seq 100); do
  [ "$(xdotool search --onlyvisible --name "$title_re" 2>/dev/null | wc -l)" -ge 2 ] && break
  sleep 0.2
done
check "both windows appear" test "$(xdotool search --onlyvisible --name "$title_re" | wc -l)" -eq 2
for w in $(xdotool search --onlyvisible --name "$title_re"); do wmctrl -i -c "$w"; done
wait_exit $p1 10
s1=$status
wait_exit $p2 10
check "both end normally ($s1 $status)" test "$s1 $status" = "0 0"
check "one runtime, no half-made ones" \
  test "$(find "$both/tormelin" -mindepth 1 -maxdepth 1 | wc -l)" -eq 1
finish
