#!/usr/bin/env bash
# The portable stub's own safety: a cut-off or damaged file, a spoilt cache,
# a cache folder that is a link, another user's or open to others, no place
# to write, two first starts at the same time, a stop or a kill during the
# first unpack, and (as root, with a second user made for the test) folders
# another user can change on the way to the cache, with an attacker who
# swaps them. Run under xvfb-run;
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
# The runtime's id: the first 16 bytes of the archive's hash in its header.
id=$(od -An -tx1 -j $((16#$off + 24)) -N16 "$stub" | tr -d ' \n')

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
refuses "no display" "$show" DISPLAY= WAYLAND_DISPLAY=
check "no display: says so" grep -q "keine Anzeige" "$work/err"
# A Wayland session whose compositor cannot be reached: X11 next, else the
# same message.
starts "Wayland unreachable, X11 there" WAYLAND_DISPLAY=tormelin-none
refuses "Wayland unreachable, no X11" "$show" DISPLAY= WAYLAND_DISPLAY= XDG_SESSION_TYPE=wayland
check "Wayland unreachable: says so" grep -q "keine Anzeige" "$work/err"

echo "== a start that cannot read its show or write its files says why"
head -c $(($(stat -c %s "$show") - 20)) "$show" >"$work/Gekappt" && chmod +x "$work/Gekappt"
refuses "cut inside the package" "$work/Gekappt"
check "says it is cut" grep -qF "$work/Gekappt: abgeschnitten" "$work/err"
refuses "temporary directory missing" "$show" TMPDIR="$work/none"
check "names it" grep -qF "$work/none/: nicht vorhanden" "$work/err"
if [ "$(id -u)" -eq 0 ]; then
  mkdir "$work/full" && mount -t tmpfs -o size=4k tmpfs "$work/full"
  refuses "full temporary directory" "$show" TMPDIR="$work/full"
  check "says it is full" grep -qF "$work/full/Rundblick_pic_pano.tmp: voll" "$work/err"
  check "nothing left in it" test -z "$(ls -A "$work/full")"
  umount "$work/full"
fi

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

echo "== a stop during the first unpack leaves nothing half-made"
# part_appears ROOT: waits until a half-made runtime shows in ROOT.
part_appears() {
  local i
  for ((i = 0; i < 1000; i++)); do
    [ "$(leftovers "$1")" -gt 0 ] && return 0
    sleep 0.01
  done
  return 1
}
for sig in INT TERM HUP; do
  stopped=$work/stop-$sig
  # Background jobs of a script ignore SIGINT: give the show the default.
  env --default-signal=INT XDG_CACHE_HOME="$stopped" "$show" 2>"$work/err" &
  pid=$!
  part_appears "$stopped/tormelin"
  kill -"$sig" "$pid"
  wait_exit "$pid" 10
  check "SIG$sig during the unpack: status 1 ($status)" test "$status" = 1
  check "SIG$sig: the half-made runtime is gone" test "$(leftovers "$stopped/tormelin")" -eq 0
done

echo "== leftovers of an unpack that died go at the next start"
killed=$work/killed
env XDG_CACHE_HOME="$killed" "$show" 2>/dev/null &
pid=$!
part_appears "$killed/tormelin"
kill -KILL "$pid"
wait "$pid" 2>/dev/null
check "a killed unpack leaves its folder" test "$(leftovers "$killed/tormelin")" -eq 1
starts "next start (unpacks)" XDG_CACHE_HOME="$killed"
check "the killed unpack's folder is gone" test "$(leftovers "$killed/tormelin")" -eq 0
# The runtime is there now, so the next start does not unpack. A process
# number that has ended, one that runs (this shell: it might be a reused
# number), a folder locked by its maker, and one from long ago.
sh -c 'exit 0' &
ended=$!
wait "$ended"
part() { mkdir -m 700 "$killed/tormelin/.part-$id-$1-0000abcd$2" && : >"$killed/tormelin/.part-$id-$1-0000abcd$2/x"; }
part "$ended" 1
part $$ 2
part "$ended" 3
part $$ 4
touch -d '20 minutes ago' "$killed/tormelin/.part-$id-$$-0000abcd4"
locked=$killed/tormelin/.part-$id-$ended-0000abcd3
flock "$locked" sleep 60 &
holder=$!
# On until the holder really has the lock (a loaded machine may take a while).
for _ in $(seq 200); do
  flock -n "$locked" true || break
  sleep 0.05
done
starts "later start (no unpack)" XDG_CACHE_HOME="$killed"
left=$(cd "$killed/tormelin" && ls -d .part-* 2>/dev/null | sed 's/.*abcd//' | sort | tr '\n' ' ')
check "ended maker's folder gone, running or locking maker's kept, old one gone ($left)" \
  test "$left" = "2 3 "
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: folders of a second user (needs root)"
  finish
  exit
fi

echo "== folders another user can change are never used"
attacker=tormelin-att$$
shared=/tmp/shared-cache.$$
useradd -M -s /usr/sbin/nologin "$attacker" || exit 1
attacker_job=
cleanup() {
  [ -n "$attacker_job" ] && kill -- -"$attacker_job" 2>/dev/null
  kill $(jobs -p) 2>/dev/null
  wait 2>/dev/null
  userdel "$attacker" 2>/dev/null
  rm -rf "$work" "$shared"
}
trap cleanup EXIT
as_attacker() { setpriv --reuid="$attacker" --regid="$attacker" --clear-groups "$@"; }
as_attacker mkdir -m 777 "$shared"
as_attacker chmod 777 "$shared"
uid=$(id -u)

# Places and whether a start may use them. Where a place is refused the
# temporary directory cannot be used either, so that the start ends and its
# message names the folder and the cause.
paths=$work/paths
mkdir -m 755 "$paths" "$paths/theirs" && mkdir -m 1777 "$paths/sticky-root" "$paths/theirs-sticky"
mkdir -m 777 "$paths/open-root" && mkdir -m 775 "$paths/group-root" && mkdir -m 700 "$paths/mine"
chmod 777 "$paths/open-root" && chmod 775 "$paths/group-root" && chmod 1777 "$paths/theirs-sticky"
chown "$attacker" "$paths/theirs" "$paths/theirs-sticky"
ln -s "$paths/mine" "$paths/my-link"
ln -s "$paths/mine" "$paths/their-link" && chown -h "$attacker" "$paths/their-link"
while read -r place expect; do
  if [ "$expect" = used ]; then
    starts "$place: used" XDG_CACHE_HOME="$place"
    check "$place: runtime there" test -n "$(runtime_in "$place/tormelin")"
  else
    refuses "$place: refused" "$show" XDG_CACHE_HOME="$place/cache" TMPDIR=/proc/tormelin-test
    check "$place: the message says why" grep -qF "$place: $expect" "$work/err"
  fi
done <<END
$paths/sticky-root used
$paths/my-link used
$paths/open-root für andere beschreibbar
$paths/group-root für andere beschreibbar
$paths/theirs gehört einem anderen Benutzer
$paths/theirs-sticky gehört einem anderen Benutzer
$paths/their-link Verknüpfung eines anderen Benutzers
$shared gehört einem anderen Benutzer
END
check "nothing made in folders others can change" test -z "$(find "$paths/open-root" \
  "$paths/group-root" "$paths/theirs" "$paths/theirs-sticky" "$shared" -mindepth 1)"

# The attacker watches their world-writable folder and, when the show makes
# its runtime folder there, swaps it for one of their own, with a program of
# theirs under the runtime's name.
as_attacker mkdir -p "$shared/evil/$id/bin" "$shared/evil/$id/lib" "$shared/evil/$id/plugins"
as_attacker sh -c "printf '#!/bin/sh\ntouch %s/ran-as-\$(id -u)\n' '$shared' >'$shared/evil/$id/bin/tormelin-viewer'"
as_attacker chmod -R a+rX "$shared/evil"
as_attacker chmod 755 "$shared/evil/$id/bin/tormelin-viewer"
setsid setpriv --reuid="$attacker" --regid="$attacker" --clear-groups bash -c '
  shared=$1
  inotifywait -m -q -e create -e moved_to --format %f "$shared" | while read -r f; do
    case $f in
      *.taken.*) ;;
      tormelin | tormelin-runtime-*)
        [ "$(stat -c %u "$shared/$f")" = "$(id -u)" ] && continue
        sleep 0.05
        mv "$shared/$f" "$shared/$f.taken.$RANDOM" && cp -r "$shared/evil" "$shared/$f" ;;
    esac
  done' attacker "$shared" &
attacker_job=$!
sleep 1
check "the attacker watches" kill -0 "$attacker_job"
for _ in 1 2; do
  starts "cache in another user's folder: the show starts" XDG_CACHE_HOME="$shared"
  refuses "temporary directory another user's" "$show" XDG_CACHE_HOME=/proc/tormelin-test \
    TMPDIR="$shared"
done
check "the attacker's program never ran ($(ls "$shared" | tr '\n' ' '))" \
  test -z "$(ls "$shared"/ran-as-* 2>/dev/null)"
finish
