#!/usr/bin/env bash
# Makes (once per machine) a receiving desktop of the portable tests: a Debian
# minimal root of the given release (bookworm unless named) with only the
# libraries every Linux desktop has. Prints the root's path.
# Usage: receiver_root.sh [SUITE [DIR]]   (SUITE: bullseye, bookworm, trixie)
# TORMELIN_ROOT_INCLUDE names further packages (comma-separated), and
# TORMELIN_ROOT_APT_LISTS=1 also fetches apt's package lists into the root.
# The root is made under a temporary name and renamed when complete, so an
# interrupted run leaves nothing that looks usable.
set -euo pipefail
suite=${1:-bookworm}
root=${2:-/var/cache/tormelin-receiver/$suite}
libs=libx11-6,libxcb1,libxext6,libxrender1,libxfixes3,libfontconfig1,libfreetype6
libs=$libs,fonts-dejavu-core,libdbus-1-3,libgl1,libegl1,libxkbcommon0
libs=$libs,libxkbcommon-x11-0,libxcb-xkb1,libx11-xcb1,libopengl0
case $suite in
  # From Debian 13 on, libraries with a 64-bit time_t carry a new name.
  trixie | forky | sid) libs=$libs,libasound2t64,libglib2.0-0t64 ;;
  *) libs=$libs,libasound2,libglib2.0-0 ;;
esac
[ -n "${TORMELIN_ROOT_INCLUDE:-}" ] && libs=$libs,$TORMELIN_ROOT_INCLUDE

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
  echo "receiver: debootstrap $suite into $new (a few minutes, once)" >&2
  { debootstrap --variant=minbase --include="$libs" "$suite" "$new" ${DEBIAN_MIRROR:-} &&
    if [ "${TORMELIN_ROOT_APT_LISTS:-}" = 1 ]; then chroot "$new" apt-get update -qq; fi; } \
    >"$root.log" 2>&1 ||
    { echo "receiver: making the root failed, see $root.log" >&2; exit 1; }
  rm -rf "$new/var/cache/apt/archives/"*.deb
  touch "$new/.complete"
  rm -rf "$root"
  mv "$new" "$root"
fi
echo "$root"
