#!/usr/bin/env bash
# The Debian package as a user installs it: made by CPack from this build
# tree, checked by lintian, installed with `apt-get install ./tormelin_*.deb`
# into a fresh Debian 12 minimal desktop root (install_root.sh makes it once
# per machine; every run works on an overlay of it and leaves it as it was),
# used there — a show packed without --stub runs with its exact title and
# moves, the Werkstatt's window appears, the manual and the desktop entry
# are found — and removed again, leaving nothing behind. Needs root (mounts,
# chroot); skipped (77) without.
# Run under xvfb-run; arguments: build tree, version, shift_probe, whether
# the Werkstatt is part of the build (yes/no).
set -uo pipefail
build=$1
version=$2
probe=$3
werkstatt=$4
here=$(dirname "$0")

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: needs root for chroot and mounts"
  exit 77
fi
base=$("$here/install_root.sh") || { echo "FAILED: no install root"; exit 1; }

source "$here/lib.sh"

deb=tormelin_${version}_amd64.deb
echo "== the package"
(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1)
check "cpack wrote $deb" test -f "$work/pkg/$deb"
[ -f "$work/pkg/$deb" ] || { cat "$work/cpack.log"; finish; exit 1; }
dpkg-deb -I "$work/pkg/$deb" | sed -n '/Depends/p'
lintian --fail-on error "$work/pkg/$deb" >"$work/lintian.txt" 2>&1
lint=$?
sed 's/^/  lintian: /' "$work/lintian.txt" | head -20
check "lintian reports no errors" test $lint -eq 0
contents=$(dpkg-deb -c "$work/pkg/$deb" | awk '{ print $6 }')
expected=(./usr/bin/tormelin-pack ./usr/lib/tormelin/Tormelin ./usr/lib/tormelin/Tormelin-vertikal
  ./usr/share/man/man1/tormelin-pack.1.gz ./usr/share/doc/tormelin/copyright
  ./usr/share/doc/tormelin/changelog.gz ./usr/share/icons/hicolor/scalable/apps/tormelin.svg
  ./usr/share/icons/hicolor/48x48/apps/tormelin.png ./usr/share/icons/hicolor/256x256/apps/tormelin.png
  ./usr/share/tormelin/Tormelin-Werkstatt.html)
[ "$werkstatt" = yes ] && expected+=(./usr/bin/tormelin-werkstatt
  ./usr/share/applications/tormelin-werkstatt.desktop ./usr/share/man/man1/tormelin-werkstatt.1.gz)
for f in "${expected[@]}"; do
  check "package holds ${f#.}" grep -qxF "$f" <<<"$contents"
done

# The root: an overlay of the cached one; downloaded packages are kept
# beside it for the next run.
root=$work/root
archives=$base.archives
mkdir -p "$root" "$work/upper" "$work/ovl" "$archives/partial"
mounted=()
cleanup() {
  kill $(jobs -p) 2>/dev/null
  sleep 0.3
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
mount -t overlay overlay -o "lowerdir=$base,upperdir=$work/upper,workdir=$work/ovl" "$root" &&
  mounted+=("$root") || { echo "FAILED: overlay of $base"; exit 1; }
mount -t proc proc "$root/proc" && mounted+=("$root/proc")
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix" && mounted+=("$root/tmp/.X11-unix")
mount --bind "$archives" "$root/var/cache/apt/archives" && mounted+=("$root/var/cache/apt/archives")
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null
inside=/home/e2e
w=$root$inside
mkdir -p "$w/home" "$w/tmp" "$w/run"
chmod 700 "$w/run"
[ -n "${XAUTHORITY:-}" ] && cp "$XAUTHORITY" "$w/xauth"
cp "$work/pkg/$deb" "$w/"

in_root() {
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$inside/home" \
    DISPLAY="$DISPLAY" XAUTHORITY="$inside/xauth" TMPDIR="$inside/tmp" \
    XDG_RUNTIME_DIR="$inside/run" SDL_AUDIODRIVER=dummy DEBIAN_FRONTEND=noninteractive "$@"
}
# What the root holds, apart from apt's and dpkg's own records and caches.
files_of_root() {
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./tmp -o -path ./home -o -path ./run \
    -o -path ./var/cache -o -path ./var/lib/apt -o -path ./var/lib/dpkg -o -path ./var/log \) \
    -prune -o -print | sort)
}
files_of_root >"$work/before.txt"
in_root dpkg-query -W -f='${Package}\n' | sort >"$work/packages-before.txt"

echo "== installed with apt ($SECONDS s)"
# dpkg without a sync per file (the root is thrown away afterwards), and
# without man-db's index, which `man -w` does not need.
in_root sh -c 'echo "man-db man-db/auto-update boolean false" | debconf-set-selections'

fast=(-o Dpkg::Options::=--force-unsafe-io)
if ! in_root apt-get install -y -q "${fast[@]}" "$inside/$deb" >"$work/apt.log" 2>&1; then
  # Package lists of the cached root too old for the archive: fetch new ones.
  in_root apt-get update -q >>"$work/apt.log" 2>&1
  in_root apt-get install -y -q "${fast[@]}" "$inside/$deb" >>"$work/apt.log" 2>&1
fi
echo "apt installed $(grep -c '^Setting up' "$work/apt.log") packages ($SECONDS s)"
status=$(in_root dpkg-query -W -f='${Status}' tormelin 2>/dev/null)
check "apt-get install ./$deb ($status)" test "$status" = "install ok installed"
[ "$status" = "install ok installed" ] || tail -20 "$work/apt.log"
in_root dpkg -L tormelin >"$work/listed.txt"

echo "== a show packed without --stub"
convert -size 2600x300 gradient:'#3a6ea5-#d9c27a' -fill '#203040' \
  -draw 'rectangle 300,100 340,300' -draw 'rectangle 1300,50 1330,300' "$w/p.jpg"
said=$(cd "$w" && in_root sh -c "cd $inside && tormelin-pack --picture p.jpg -o Show" 2>&1)
check "packed with the installed wide viewer ($said)" \
  grep -q "using the wide viewer '/usr/lib/tormelin/Tormelin'" <<<"$said"
check "--list names the viewer's version" \
  grep -qx "viewer: Tormelin $version" < <(in_root tormelin-pack --list "$inside/Show")
in_root "$inside/Show" 2>"$w/show.err" &
pid=$!
wid=$(viewer_window)
check "show's window appears" test -n "$wid"
title=$(xdotool getwindowname "$wid" 2>/dev/null)
check "exact title ($title)" test "$title" = "Zelvorin  - Panorama: Show  Groesse: 2600x300 Pixel"
client_geometry "$wid"
sleep 0.5
import -window root "$work/a.png"
sleep 1
import -window root "$work/b.png"
dx=$("$probe" "$work/a.png" "$work/b.png" $((cy + 100)) $((cy + 250)) 200)
check "moves ($dx px in a second)" test "${dx:-0}" -le -10
close_viewer

if [ "$werkstatt" = yes ]; then
  echo "== the Werkstatt"
  in_root tormelin-werkstatt 2>"$w/werkstatt.err" &
  pid=$!
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name 'Tormelin-Werkstatt$' | head -1)
  check "Werkstatt's window appears ($(xdotool getwindowname "$wid" 2>/dev/null))" test -n "$wid"
  [ -n "$wid" ] || head -c 500 "$w/werkstatt.err"
  close_viewer
  check "desktop entry validates" in_root desktop-file-validate \
    /usr/share/applications/tormelin-werkstatt.desktop
  check "man -w tormelin-werkstatt" in_root man -w tormelin-werkstatt
fi
check "man -w tormelin-pack ($(in_root man -w tormelin-pack 2>&1))" in_root man -w tormelin-pack
check "tormelin-pack --version" test "$(in_root tormelin-pack --version)" = "tormelin-pack $version"

echo "== removed again ($SECONDS s)"
# Removing the package takes exactly its files away: the root is as it was
# after the install, less what `dpkg -L` listed.
files_of_root | comm -23 - <(sed 's/^/./' "$work/listed.txt" | sort) >"$work/expected.txt"
in_root apt-get purge -y -q "${fast[@]}" tormelin >>"$work/apt.log" 2>&1
check "dpkg knows no tormelin any more" test -z "$(in_root dpkg -L tormelin 2>/dev/null)"
left=$(sed 's/^/./' "$work/listed.txt" | while read -r f; do
  [ "$f" != ./. ] && [ -e "$root/$f" ] && [ ! -d "$root/$f" ] && echo "$f"; done)
check "none of its files left ($left)" test -z "$left"
# Folders it shared with other packages stay, and the icon theme's cache is
# the theme's own (made again by its trigger); anything else new or gone is
# a fault.
stray=$(files_of_root | comm -3 "$work/expected.txt" - | sed 's/^\t//' |
  grep -vxF ./usr/share/icons/hicolor/icon-theme.cache | while read -r f; do
  grep -qxF "${f#.}" "$work/listed.txt" && [ -d "$root/$f" ] || echo "$f"; done)
check "nothing else changed ($(echo $stray))" test -z "$stray"
# What it brought along goes with apt's autoremove, except what apt never
# removes by itself (systemd and what it needs, pulled in as recommended).
in_root apt-get autoremove --purge -y -q "${fast[@]}" >>"$work/apt.log" 2>&1
kept=$(in_root dpkg-query -W -f='${Package}\n' | sort | comm -13 "$work/packages-before.txt" -)
echo "packages apt keeps after autoremove: $(echo $kept) ($SECONDS s)"
finish
