#!/usr/bin/env bash
# Makes (once per machine) the desktop into which the release's Debian
# package is installed: a Debian 12 minimal root with the libraries every
# Linux desktop has, the manual and desktop-entry tools, and apt's package
# lists, so that `apt-get install ./tormelin_*.deb` finds what the package
# depends on. Prints the root's path. Usage: install_root.sh [DIR]
# The runs use it through an overlay and never change it; it is made under
# a temporary name and renamed when complete.
set -euo pipefail
root=${1:-${TORMELIN_INSTALL_ROOT:-/var/cache/tormelin-receiver/bookworm-install}}
libs=libx11-6,libxcb1,libxext6,libxrender1,libfontconfig1,libfreetype6,fonts-dejavu-core
libs=$libs,libasound2,libglib2.0-0,libdbus-1-3,libgl1,libegl1,libxkbcommon0
libs=$libs,libxkbcommon-x11-0,libxcb-xkb1,libx11-xcb1,libopengl0,libxfixes3
tools=man-db,desktop-file-utils

if [ -e "$root/.complete" ]; then
  echo "$root"
  exit 0
fi
mkdir -p "$(dirname "$root")"
exec 9>"$root.lock"
flock 9
if [ ! -e "$root/.complete" ]; then
  new=$root.new
  rm -rf "$new"
  echo "install root: debootstrap bookworm into $new (a few minutes, once)" >&2
  { debootstrap --variant=minbase --include="$libs,$tools" bookworm "$new" ${DEBIAN_MIRROR:-} &&
    chroot "$new" apt-get update -qq; } >"$root.log" 2>&1 ||
    { echo "install root: making it failed, see $root.log" >&2; exit 1; }
  rm -rf "$new/var/cache/apt/archives/"*.deb
  touch "$new/.complete"
  rm -rf "$root"
  mv "$new" "$root"
fi
echo "$root"
