#!/usr/bin/env bash
# Makes (once per machine) the desktop into which the release's Debian
# package is installed: the Debian 12 receiver root, plus the manual and
# desktop-entry tools and apt's package lists, so that
# `apt-get install ./tormelin_*.deb` finds what the package depends on.
# Prints the root's path. Usage: install_root.sh [DIR]
# The runs use it through an overlay and never change it.
set -euo pipefail
root=${1:-${TORMELIN_INSTALL_ROOT:-/var/cache/tormelin-receiver/bookworm-install}}
TORMELIN_ROOT_INCLUDE=man-db,desktop-file-utils TORMELIN_ROOT_APT_LISTS=1 \
  exec "$(dirname "$0")/receiver_root.sh" bookworm "$root"
