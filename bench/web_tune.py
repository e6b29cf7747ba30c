#!/usr/bin/env python3
"""The maker page's tune: a 60 s MIDI tune (made here: piano, bass and
drums, tempo changes, a closing rest) rendered and encoded to MP3 in headless
Chromium and Firefox from file:// under the maker page's policy; the time it
takes, the MP3's length beside the length the viewers play, its loudness
beside the native packer's MP3 of the same tune (both decoded by `lame
--decode`), the time until the page's script with maker_tune.js has run,
and the sizes of maker_tune.js's pieces. Prints figures, asserts nothing.

Usage: web_tune.py MAKER_TUNE_JS WEB_TUNE_PROBE [chromium|firefox ...]
"""
import base64
import json
import math
import os
import statistics
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import browsers  # noqa: E402
from maker_tune_e2e import page, track  # noqa: E402

RUNS = 3


def song(seconds):
    """About `seconds` of music in three tracks at 480 ticks a quarter:
    tempo 120, then 132 bpm after 16 bars; chords, bass, drums; two beats
    of closing rest."""
    tick_ms_120 = 500 / 480
    bars = 0
    chords, bass, drums = [(0, b"\xc0\x00")], [(0, b"\xc1\x21")], []
    ms = 0.0
    while ms < seconds * 1000 - 2000:
        root = [48, 53, 55, 50][bars % 4]
        for beat in range(4):
            keys = [root + 12, root + 16, root + 19]
            chords += [(0, bytes([0x90, k, 80])) for k in keys]
            chords += [(460 if i == 0 else 0, bytes([0x80, k, 0])) for i, k in enumerate(keys)]
            chords.append((20, b"\xb0\x07\x64"))
            bass += [(0, bytes([0x91, root - 12, 100])), (470, bytes([0x81, root - 12, 0])),
                     (10, b"\xb1\x0a\x40")]
            drums += [(0, bytes([0x99, 36 if beat % 2 == 0 else 38, 110])), (240, b"\x89\x24\x00"),
                      (0, b"\x99\x2a\x5a"), (240, b"\x89\x2a\x00")]
        bars += 1
        ms += 4 * 480 * (tick_ms_120 if bars <= 16 else 500 / 480 * 120 / 132)
    end = b"\xff\x2f\x00"
    tempo = track([(0, b"\xff\x51\x03" + (500000).to_bytes(3, "big")),
                   (16 * 4 * 480, b"\xff\x51\x03" + (454545).to_bytes(3, "big")), (0, end)])
    return (b"MThd" + struct.pack(">IHHH", 6, 1, 4, 480) + tempo + track(chords + [(960, end)])
            + track(bass + [(960, end)]) + track(drums + [(960, end)]))


def rms_db(mp3_path, tmp):
    wav = os.path.join(tmp, "decoded.wav")
    subprocess.run(["lame", "--quiet", "--decode", mp3_path, wav], check=True)
    data = open(wav, "rb").read()
    at = data.index(b"data") + 8
    samples = struct.unpack("<%dh" % ((len(data) - at) // 2), data[at:at + (len(data) - at) // 2 * 2])
    mean = sum(s * s for s in samples) / max(len(samples), 1)
    return 10 * math.log10(mean / 32768 ** 2) if mean else float("-inf")


def main():
    bundle_path, probe = sys.argv[1], sys.argv[2]
    names = sys.argv[3:] or ["chromium", "firefox"]
    browsers.exit_on_signals()
    with tempfile.TemporaryDirectory(prefix="tormelin-bench-tune-") as tmp:
        html = os.path.join(tmp, "tune.html")
        with open(html, "w", encoding="utf-8") as f:
            f.write(page(open(bundle_path, encoding="utf-8").read()))
        midi = os.path.join(tmp, "tune.mid")
        with open(midi, "wb") as f:
            f.write(song(60))
        viewers_ms = float(subprocess.check_output([probe, "length", midi]).split()[0])
        native_mp3 = os.path.join(tmp, "native.mp3")
        native = json.loads(subprocess.check_output([probe, "tune", midi, native_mp3]))
        native_db = rms_db(native_mp3, tmp)
        print("tune: %.3f s as the viewers play it; native MP3 %.3f s, %.2f dB RMS"
              % (viewers_ms / 1000, native["seconds"], native_db))
        print("load average before the runs: %.1f %.1f %.1f on %d processors"
              % (os.getloadavg() + (os.cpu_count(),)))
        b64 = base64.b64encode(open(midi, "rb").read()).decode()
        for name in names:
            times, ready = [], []
            with browsers.launch(name) as b:
                for run in range(RUNS):
                    b.open("file://" + html)
                    b.wait("typeof window.runTune === 'function'")
                    ready.append(b.eval("window.scriptDoneAt"))
                    r = b.eval("runTune(%s)" % json.dumps(b64), timeout=300)
                    if "mp3" not in r:
                        print("%s: no tune: %s" % (name, r.get("german")))
                        break
                    times.append(r["ms"])
                    print("%s: run %d: %.2f s; in the worker (ms from its start): %s"
                          % (name, run + 1, r["ms"] / 1000, r.get("stages")))
            if not times:
                continue
            print("%s: the page's script with maker_tune.js has run %.0f ms after the navigation "
                  "started (median of %d)" % (name, statistics.median(ready), len(ready)))
            page_mp3 = os.path.join(tmp, name + ".mp3")
            with open(page_mp3, "wb") as f:
                f.write(base64.b64decode(r["mp3"]))
            db = rms_db(page_mp3, tmp)
            print("%s: rendered and encoded in %.2f s (median of %d: %s), %.1f x real time"
                  % (name, statistics.median(times) / 1000, len(times),
                     ", ".join("%.2f" % (t / 1000) for t in times),
                     viewers_ms / statistics.median(times)))
            print("%s: MP3 %.6f s (viewers %.6f s, off by %.3f ms), %.2f dB RMS (native %.2f dB, "
                  "off by %+.2f dB), %d bytes"
                  % (name, r["seconds"], viewers_ms / 1000, r["seconds"] * 1000 - viewers_ms, db,
                     native_db, db - native_db, len(base64.b64decode(r["mp3"]))))
        sizes = bundle_path + ".sizes"
        if os.path.exists(sizes):
            print("maker_tune.js, in the page:")
            sys.stdout.write(open(sizes, encoding="utf-8").read())


if __name__ == "__main__":
    main()
