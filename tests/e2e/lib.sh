# Shared by the end-to-end scripts: a work folder as TMPDIR, a window
# manager (on an X display), and small checks. Source it under xvfb-run.

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
export TMPDIR=$work/tmp XDG_RUNTIME_DIR=$work/run
# Settings the programs keep stay in the work folder.
export XDG_CONFIG_HOME=$work/config
# The portable stubs unpack their runtime once into this cache, shared by
# the end-to-end runs of one build (ctest runs them in the build tree).
export XDG_CACHE_HOME=${TORMELIN_TEST_CACHE:-$PWD/runtime-cache}
# No sound card here: the viewers play into nothing.
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
mkdir -p "$TMPDIR" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

if [ -n "${DISPLAY:-}" ]; then
  openbox >/dev/null 2>&1 &
  sleep 1
fi

passed=0
failed=0
check() {  # check NAME COMMAND...
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok: $name"
  else
    failed=$((failed + 1))
    echo "FAILED: $name"
  fi
}

# Waits up to $2 seconds for process $1 to end; sets `status` to its exit
# status, or to "timeout".
wait_exit() {
  local pid=$1 limit=$2 i
  status=timeout
  for ((i = 0; i < limit * 10; i++)); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      status=$?
      return 0
    fi
    sleep 0.1
  done
}

# Waits for the viewer's window to show; prints its id.
viewer_window() {
  timeout 15 xdotool search --sync --onlyvisible --name '^Zelvorin' | head -1
}

# Starts the packed viewer file $1 (its standard error into $2, if given)
# and waits for its window: sets pid and wid.
start_viewer() {
  "$1" 2>"${2:-/dev/null}" &
  pid=$!
  wid=$(viewer_window)
  check "$(basename "$1"): window appears" test -n "$wid"
}

# Closes the window wid the way a desktop does and waits for pid to end.
close_viewer() {
  wmctrl -i -c "$wid"
  wait_exit "$pid" 5
  check "ends after closing ($status)" test "$status" = 0
}

# Clicks the tool-bar control $1 pixels into the wide viewer's centred,
# 877-pixel tool bar along the bottom of window wid.
click_toolbar() {
  client_geometry "$wid"
  xdotool mousemove --window "$wid" $(((cw - 877) / 2 + $1 + 12)) $((ch - 41 + 18)) click 1
}

# A MIDI file with one empty track.
tiny_midi() { printf 'MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\4\0\xff\x2f\0' >"$1"; }

# The client area of window $1 on the screen: sets cy (top), cw and ch.
client_geometry() {
  read -r cy cw ch < <(xwininfo -id "$1" |
    awk '/Absolute upper-left Y/ { y = $NF } /Width:/ { w = $NF } /Height:/ { h = $NF }
         END { print y, w, h }')
}

finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
