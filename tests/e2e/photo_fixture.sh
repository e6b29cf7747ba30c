#!/usr/bin/env bash
# Prints the path of a real photograph from a Debian package: the sample
# photo of a temple in China that scikit-learn ships (640x427 JPEG with its
# camera's colour profile). Fetched once per machine into a cache, taken
# out of the package without installing it.
set -euo pipefail
cache=${TORMELIN_FIXTURE_CACHE:-/var/cache/tormelin-fixtures}
if ! mkdir -p "$cache" 2>/dev/null || [ ! -w "$cache" ]; then
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/tormelin-fixtures
  mkdir -p "$cache"
fi
photo=$cache/china.jpg
if [ ! -s "$photo" ]; then
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  (cd "$tmp" && apt-get download python3-sklearn >/dev/null)
  dpkg -x "$tmp"/python3-sklearn_*.deb "$tmp/x"
  cp "$tmp/x/usr/lib/python3/dist-packages/sklearn/datasets/images/china.jpg" "$photo.tmp"
  mv "$photo.tmp" "$photo"
fi
echo "$photo"
