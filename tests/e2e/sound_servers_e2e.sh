#!/usr/bin/env bash
# A show packed from the portable stub plays its MIDI tune and its MP3 into
# each sound server a desktop may have, each started here without hardware:
# a PulseAudio daemon with a null sink; PipeWire with its pulse server and
# WirePlumber, a null sink loaded through the pulse server; and plain ALSA
# (no server; SDL told to use ALSA, whose default device writes into a file
# through ALSA's file plugin). The servers' null sinks are recorded from their
# monitors. Each server must receive sound from both shows.
# Run under xvfb-run; arguments: the viewer stub, the packer, the sound
# fixture tool. Skipped (77) where the servers are not installed.
set -uo pipefail
stub=$1
pack=$2
fixture=$3

for tool in pulseaudio pipewire pipewire-pulse wireplumber parecord pactl dbus-daemon; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool not installed"
    exit 77
  fi
done

source "$(dirname "$0")/lib.sh"
unset SDL_AUDIODRIVER

convert -size 2600x300 gradient:'#3a6ea5-#d9c27a' "$work/pano.jpg"
"$fixture" make "$work" || { echo "FAILED: sound fixtures"; exit 1; }
"$pack" --stub "$stub" --picture "$work/pano.jpg" --sound "$work/tune.mid" --start K \
  -o "$work/Klang-Midi" >/dev/null
"$pack" --stub "$stub" --picture "$work/pano.jpg" --sound "$work/tone.mp3" --start K \
  -o "$work/Klang-Mp3" >/dev/null

# Servers and recorders started here; each server's own folder as its
# runtime folder and home.
servers=()
stop_servers() {
  for p in "${servers[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${servers[@]}"; do wait "$p" 2>/dev/null; done
  servers=()
}
trap 'stop_servers; kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT

# session NAME: a fresh folder for a server's session, exported as the
# runtime folder and home of everything started from here on.
session() {
  s=$work/$1
  mkdir -p "$s/run" "$s/home"
  chmod 700 "$s/run"
  export XDG_RUNTIME_DIR=$s/run HOME=$s/home
}

# waits up to 5 s for COMMAND to succeed.
await() {
  local i
  for ((i = 0; i < 50; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# Copies a pipe (argument 1) into a file (argument 2) no faster than 16-bit
# stereo at 44100 frames a second plays.
paced_reader='
import sys, time
start, done = time.monotonic(), 0
with open(sys.argv[1], "rb", buffering=0) as src, open(sys.argv[2], "wb") as out:
    while True:
        block = src.read(4410 * 4)
        if not block:
            break
        out.write(block)
        done += len(block)
        time.sleep(max(0.0, start + done / (44100 * 4) - time.monotonic()))
'

# hear SERVER: plays both shows (about 3 s each) while the null sink's
# monitor is recorded (or, for ALSA, the file plugin writes), and checks
# that sound arrived; says which sound client libraries the viewer loaded.
hear() {
  local server=$1 name loud bursts maps
  for name in Klang-Midi Klang-Mp3; do
    local raw=$s/$name.raw
    if [ "$server" = ALSA ]; then
      # ALSA's null device takes sound as fast as it comes: the file
      # plugin writes into a pipe read at the sound's own pace instead.
      rm -f "$s/pipe"
      mkfifo "$s/pipe"
      export TORMELIN_ALSA_FILE=$s/pipe
      python3 -c "$paced_reader" "$s/pipe" "$raw" &
      local rec=$!
    else
      parecord --raw -d probe.monitor --format=s16le --rate=44100 --channels=2 "$raw" &
      local rec=$!
      # Recording before the show starts.
      await bash -c 'pactl list short source-outputs | grep -q .'
    fi
    start_viewer "$work/$name" "$s/$name.err"
    sleep 1
    maps=$(awk '{ print $NF }' "/proc/$pid/maps" 2>/dev/null |
      grep -Eo 'lib(pulse|pipewire-0\.3|asound)\.so[^/]*$' | sort -u | tr '\n' ' ')
    sleep 2
    close_viewer
    # The pipe's reader ends when the viewer has closed the device.
    [ "$server" = ALSA ] || kill "$rec" 2>/dev/null
    wait "$rec" 2>/dev/null
    read -r loud bursts < <("$fixture" level "$raw")
    check "$server: $name heard ($loud loud 10 ms windows, $bursts stretches; viewer loaded $maps)" \
      test "${loud:-0}" -ge 10
    check "$server: $name: nothing on stderr" test ! -s "$s/$name.err"
  done
}

echo "== PulseAudio with a null sink (at ${SECONDS} s)"
session pulseaudio
mkdir -p "$s/run/pulse"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
  -L "module-null-sink sink_name=probe rate=44100" \
  -L "module-native-protocol-unix socket=$s/run/pulse/native" >"$s/server.log" 2>&1 &
servers+=($!)
if check "PulseAudio started" await pactl info; then
  hear PulseAudio
fi
stop_servers

echo "== PipeWire with its pulse server and WirePlumber, a null sink (at ${SECONDS} s)"
session pipewire
# WirePlumber needs a session bus.
dbus-daemon --session --nofork --address="unix:path=$s/run/bus" >/dev/null 2>&1 &
servers+=($!)
export DBUS_SESSION_BUS_ADDRESS=unix:path=$s/run/bus
await test -S "$s/run/bus"
pipewire >"$s/pipewire.log" 2>&1 &
servers+=($!)
await test -S "$s/run/pipewire-0"
wireplumber >"$s/wireplumber.log" 2>&1 &
servers+=($!)
pipewire-pulse >"$s/pulse.log" 2>&1 &
servers+=($!)
if check "PipeWire's pulse server started" await pactl info &&
   check "null sink loaded" pactl load-module module-null-sink sink_name=probe &&
   check "null sink is the default" await bash -c 'pactl info | grep -qx "Default Sink: probe"'; then
  pactl info | grep '^Server Name'
  hear PipeWire
fi
stop_servers
unset DBUS_SESSION_BUS_ADDRESS

echo "== plain ALSA, no sound server, into a file (at ${SECONDS} s)"
session alsa
# The file is named per show from the environment.
cat >"$s/home/.asoundrc" <<'EOF'
pcm.!default {
  type file
  slave.pcm "null"
  file { @func getenv vars [ TORMELIN_ALSA_FILE ] default "/dev/null" }
  format "raw"
}
EOF
export SDL_AUDIODRIVER=alsa
hear ALSA
echo "(done at ${SECONDS} s)"
finish
