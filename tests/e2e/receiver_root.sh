#!/usr/bin/env bash
# Makes (once per machine) the receiving desktop of the portable tests: a
# Debian 12 minimal root with only the libraries every Linux desktop has.
# Prints the root's path. Usage: receiver_root.sh [DIR]
# The root is made under a temporary name and renamed when complete, so an
# interrupted run leaves nothing that looks usable.
set -euo pipefail
root=${1:-${TORMELIN_RECEIVER:-/var/cache/tormelin-receiver/bookworm}}
libs=libx11-6,libxcb1,libxext6,libxrender1,libfontconfig1,libfreetype6,fonts-dejavu-core
libs=$libs,libasound2,libglib2.0-0,libdbus-1-3,libgl1,libegl1,libxkbcommon0
libs=$libs,libxkbcommon-x11-0,libxcb-xkb1,libx11-xcb1,libopengl0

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
  echo "receiver: debootstrap bookworm into $new (a few minutes, once)" >&2
  debootstrap --variant=minbase --include="$libs" bookworm "$new" ${DEBIAN_MIRROR:-} >"$root.log" 2>&1 ||
    { echo "receiver: debootstrap failed, see $root.log" >&2; exit 1; }
  rm -rf "$new/var/cache/apt/archives/"*.deb
  touch "$new/.complete"
  rm -rf "$root"
  mv "$new" "$root"
fi
echo "$root"
