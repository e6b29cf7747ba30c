#!/usr/bin/env python3
"""The maker page's tune (maker_tune.js) in headless Chromium and Firefox
ESR, from file:// under a page policy as strict as the maker page's: a
MIDI tune made here is rendered to an MP3 with the gapless tag, as long as
the viewers play it (within 1 ms) and not silent; an MP3 made so goes in as
it is, and without its tag is decoded and encoded again; cancelling stops
the work; a file that is no sound is refused with a German reason.

Usage: maker_tune_e2e.py MAKER_TUNE_JS TUNE_PROBE [BROWSER...]
"""
import base64
import hashlib
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browsers  # noqa: E402

# What the tune's code needs beyond a show page's policy: its worker from a
# blob: URL, WebAssembly compiled in that worker.
POLICY = ("default-src 'none'; script-src 'sha256-{hash}' 'wasm-unsafe-eval'; "
          "worker-src blob:; img-src data: blob:; media-src data: blob:")


def varlen(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append((n & 0x7F) | 0x80)
        n >>= 7
    return bytes(reversed(out))


def track(events):
    body = b"".join(varlen(delta) + data for delta, data in events)
    return b"MTrk" + len(body).to_bytes(4, "big") + body


def tune(seconds_of_notes, rest_ticks):
    """Two tracks at 480 ticks a quarter: a tempo of 100 bpm in the first,
    notes in the second (running status), then a closing rest."""
    tempo = track([(0, b"\xff\x51\x03" + (600000).to_bytes(3, "big")), (0, b"\xff\x2f\x00")])
    notes = [(0, b"\xc0\x00")]
    step = 240  # an eighth: 0.3 s at 100 bpm
    count = int(seconds_of_notes / 0.3)
    for i in range(count):
        key = 60 + (i * 5) % 24
        notes.append((0, bytes([0x90, key, 100])))
        notes.append((step, bytes([key, 0])))  # running status
    notes.append((rest_ticks, b"\xff\x2f\x00"))
    return (b"MThd" + (6).to_bytes(4, "big") + (1).to_bytes(2, "big") + (2).to_bytes(2, "big")
            + (480).to_bytes(2, "big") + tempo + track(notes))


HEADER = b"MThd" + (6).to_bytes(4, "big") + (0).to_bytes(2, "big") + (1).to_bytes(2, "big")
# Files refused, and why.
REFUSED = [
    (b"GIF89a\x01\x00\x01\x00", "not-sound"),
    (b"MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x00", "midi-unreadable"),  # division 0
    (HEADER + (480).to_bytes(2, "big") + track([(0, b"\xc0\x05"), (960, b"\xff\x2f\x00")]),
     "no-notes"),
    (HEADER + (480).to_bytes(2, "big") + track([(0, b"\x90\x40\x40"), (0x0FFFFFFF, b"\x80\x40\x00"),
                                                (0, b"\xff\x2f\x00")]), "too-long"),
]

PAGE_SCRIPT = r"""
// When the page's script (the bundle before it) had run, in ms since the
// navigation started.
window.scriptDoneAt = performance.now();
// Makes the tune of the bytes in base64. With how.untagged the bytes (an
// MP3 with the gapless tag) lose their tag frame first; with how.abort the
// work is cancelled at its first progress.
window.runTune = function (b64, how) {
  how = how || {};
  var text = atob(b64), bytes = new Uint8Array(text.length);
  for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  if (how.untagged) {
    var first = TormelinMp3Check.gaplessTag(bytes);
    bytes = bytes.subarray(first.at + first.tagBytes);
  }
  var fractions = [];
  var started = performance.now();
  var control = new AbortController();
  var onProgress = function (f) {
    fractions.push(f);
    if (how.abort) control.abort();
  };
  return TormelinTune.make(bytes, {onProgress: onProgress, signal: control.signal})
    .then(function (t) {
      var ms = performance.now() - started;
      var tag = TormelinMp3Check.gaplessTag(t.mp3);
      var played = tag ? TormelinMp3Check.playedSamples(t.mp3, tag) : -1;
      var context = new OfflineAudioContext(2, 1, 44100);
      return context.decodeAudioData(t.mp3.slice().buffer).then(function (audio) {
        var sum = 0, n = 0;
        for (var c = 0; c < audio.numberOfChannels; ++c) {
          var d = audio.getChannelData(c);
          for (var j = 0; j < d.length; ++j) { sum += d[j] * d[j]; ++n; }
        }
        var mp3 = "";
        for (var k = 0; k < t.mp3.length; k += 8192)
          mp3 += String.fromCharCode.apply(null, t.mp3.subarray(k, k + 8192));
        return {made: t.made, seconds: t.seconds, delay: t.delay, ms: ms,
                tag: tag, played: played, rms: Math.sqrt(sum / Math.max(n, 1)),
                progress: fractions.length, stages: t.stages, mp3: btoa(mp3)};
      });
    }, function (e) { return {why: e.why, german: e.german, detail: e.detail}; });
};
"""


def page(bundle):
    script = bundle + "\nvar TormelinMp3Check = TormelinTune.mp3;\n" + PAGE_SCRIPT
    digest = base64.b64encode(hashlib.sha256(script.encode()).digest()).decode()
    return ("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
            "<meta http-equiv=\"Content-Security-Policy\" content=\"%s\">"
            "<title>tune</title></head><body><script>%s</script></body></html>"
            % (POLICY.format(hash=digest), script))


def main():
    bundle_path, probe = sys.argv[1], sys.argv[2]
    names = sys.argv[3:] or ["chromium", "firefox"]
    browsers.exit_on_signals()
    bundle = open(bundle_path, encoding="utf-8").read()
    failures = []
    with tempfile.TemporaryDirectory(prefix="tormelin-tune-") as tmp:
        html = os.path.join(tmp, "tune.html")
        with open(html, "w", encoding="utf-8") as f:
            f.write(page(bundle))
        midi = tune(3.0, 960)  # the notes, then a rest of two quarters
        midi_path = os.path.join(tmp, "tune.mid")
        with open(midi_path, "wb") as f:
            f.write(midi)
        viewers_ms = float(subprocess.check_output([probe, "length", midi_path]).split()[0])

        def check(ok, what):
            if not ok:
                failures.append("%s: %s" % (name, what))
                print("FAIL", failures[-1])

        for name in names:
            with browsers.launch(name) as b:
                b.open("file://" + html)
                b.wait("typeof window.runTune === 'function'")
                r = b.eval("runTune(%s)" % json.dumps(base64.b64encode(midi).decode()),
                           timeout=120)
                print("%s: made %s, %.6f s (viewers %.6f s), delay %.6f s, rms %.4f, %.0f ms %r"
                      % (name, r.get("made"), r.get("seconds", 0), viewers_ms / 1000,
                         r.get("delay", 0), r.get("rms", 0), r.get("ms", 0), r.get("stages")))
                check(r.get("made") == "rendered", "not rendered: %r" % r.get("german"))
                if r.get("made") != "rendered":
                    continue
                check(r["tag"] is not None, "no gapless tag")
                check(abs(r["seconds"] * 1000 - viewers_ms) <= 1, "length %r ms, viewers %r ms"
                      % (r["seconds"] * 1000, viewers_ms))
                check(r["played"] == round(r["seconds"] * 44100),
                      "the tag plays %r samples, the tune has %r" % (r["played"], r["seconds"] * 44100))
                check(r["rms"] > 0.01, "silent (rms %r)" % r["rms"])
                check(r["progress"] > 0, "no progress told")
                # The MP3 made here goes in as it is, with the same length.
                again = b.eval("runTune(%s)" % json.dumps(r["mp3"]), timeout=60)
                check(again.get("made") == "as it is" and again.get("seconds") == r["seconds"],
                      "its own MP3 not taken as it is: %r" % {k: again.get(k) for k in
                                                              ("made", "seconds", "german")})
                # Without its tag it is decoded by the browser and encoded again.
                untagged = b.eval("runTune(%s, {untagged: true})" % json.dumps(r["mp3"]),
                                  timeout=60)
                check(untagged.get("made") == "encoded again" and untagged["tag"] is not None
                      and abs(untagged["seconds"] - r["seconds"]) < 0.1 and untagged["rms"] > 0.01,
                      "untagged MP3: %r" % {k: untagged.get(k) for k in
                                            ("made", "seconds", "rms", "german")})
                stopped = b.eval("runTune(%s, {abort: true})" % json.dumps(
                    base64.b64encode(midi).decode()), timeout=60)
                check(stopped.get("why") == "aborted", "not cancelled: %r" % stopped)
                for bad, why in REFUSED:
                    wrong = b.eval("runTune(%s)" % json.dumps(base64.b64encode(bad).decode()))
                    check(wrong.get("why") == why and wrong.get("german", "").startswith("Der Klang"),
                          "%s not refused: %r" % (why, wrong))
                check(not b.blocked(), "the policy refused %r" % b.blocked())
    if failures:
        sys.exit("\n".join(failures))
    print("ok")


if __name__ == "__main__":
    main()
