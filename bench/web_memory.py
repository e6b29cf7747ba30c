#!/usr/bin/env python3
"""Web shows' memory in WebKitGTK: the peak resident size (VmHWM) of
WebKit's web processes for a page opened, its tune started by a key and
played for a few seconds; for 6 and 30 MP pictures with no tune, a 20 s
and a 10-minute tune, and WebKit's own base (an empty page). With a second
player script (e.g. `git show OLD:web/player.js > old.js`) the same pages
are also measured with that player in them, for a before and after; only
a player that reads the same page form (the same elements in the same
order) gives figures that mean anything. The
pictures are noise, the tunes a tone (stereo, 44.1 kHz, 128 kbit/s, by
`lame`). Needs an X display: run it under xvfb-run. Prints figures,
asserts nothing.

Usage: web_memory.py PACK [OLD_PLAYER_JS]
"""
import base64
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import browsers  # noqa: E402

PICTURES = [("6 MP", 3000, 2000), ("30 MP", 15000, 2000)]
TUNES = [("no tune", 0), ("20 s tune", 20), ("10-min tune", 600)]
PLAY_S = 5   # played this long before the peak is read


def tone_mp3(path, seconds):
    """A 440 Hz tone, stereo, 44.1 kHz, as MP3."""
    rate = 44100
    one = bytearray()
    for i in range(rate):
        v = int(8000 * (((i * 440 * 2) // rate) % 2 * 2 - 1))  # a square wave
        one += v.to_bytes(2, "little", signed=True) * 2
    subprocess.run(["lame", "--quiet", "-r", "-s", "44.1", "--bitwidth", "16", "--signed",
                    "--little-endian", "-m", "j", "-b", "128", "-", path],
                   input=bytes(one) * seconds, check=True)


def with_player(page, player, out):
    """The page with another player script, its hash in the policy too."""
    with open(page, encoding="utf-8") as f:
        html = f.read()
    digest = base64.b64encode(hashlib.sha256(player.encode()).digest()).decode()
    html = re.sub(r"script-src 'sha256-[^']*'", "script-src 'sha256-%s'" % digest, html, count=1)
    at = html.index("<script>") + len("<script>")
    html = html[:at] + player + html[html.index("</script>", at):]
    with open(out, "w", encoding="utf-8") as f:
        f.write(html)


def web_processes(root):
    """The WebKitWebProcess processes below process `root`."""
    children = {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % pid) as f:
                stat = f.read()
        except OSError:
            continue
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        children.setdefault(ppid, []).append(int(pid))
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        for child in children.get(pid, []):
            todo.append(child)
            try:
                with open("/proc/%d/comm" % child) as f:
                    if f.read().strip().startswith("WebKitWebProces"):
                        found.append(child)
            except OSError:
                pass
    return found


def peak_mb(b):
    """The largest VmHWM among the browser's web processes, MB."""
    peak = 0
    for pid in web_processes(b.proc.pid):
        try:
            with open("/proc/%d/status" % pid) as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        peak = max(peak, int(line.split()[1]))
        except OSError:
            pass
    return peak / 1024


def measure(url, tune):
    """Opens `url` in a fresh WebKit, starts the tune with a key, plays it."""
    with browsers.launch("webkit", 1280, 800) as b:
        if url is None:
            b.open("about:blank")
            time.sleep(PLAY_S)
            return peak_mb(b), "-"
        b.open(url, timeout=300)
        b.wait("document.body.dataset.ready === '1' || document.body.dataset.error || ''",
                timeout=300)
        opened = peak_mb(b)
        if tune:
            b.key("]")
            b.poll("document.body.dataset.sound === 'playing'", timeout=60)
        time.sleep(PLAY_S)
        return opened, peak_mb(b), b.eval("document.body.dataset.sound")


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    pack = sys.argv[1]
    old = open(sys.argv[2], encoding="utf-8").read() if len(sys.argv) > 2 else None
    browsers.exit_on_signals()
    work = tempfile.mkdtemp(prefix="tormelin-membench-")
    try:
        tunes = {}
        for label, seconds in TUNES:
            if seconds:
                tunes[label] = os.path.join(work, "tone%d.mp3" % seconds)
                tone_mp3(tunes[label], seconds)
        print("load average before the runs: %.1f %.1f %.1f on %d processors"
              % (os.getloadavg() + (os.cpu_count(),)))
        print("WebKit's base (an empty page): peak %.0f MB" % measure(None, False)[0])
        for plabel, w, h in PICTURES:
            jpeg = os.path.join(work, "noise%d.jpg" % w)
            subprocess.run(["convert", "-size", "%dx%d" % (w, h), "xc:gray", "+noise", "Random",
                            "-quality", "70", jpeg], check=True)
            decoded = w * h * 4 / 1e6
            for tlabel, seconds in TUNES:
                page = os.path.join(work, "Rauschen %d %d.html" % (w, seconds))
                args = [pack, "--web", "--picture", jpeg, "-o", page]
                if seconds:
                    args += ["--sound", tunes[tlabel]]
                subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
                forms = [("now", page)]
                if old is not None:
                    before = page[:-5] + " vorher.html"
                    with_player(page, old, before)
                    forms.append(("old player", before))
                for form, path in forms:
                    opened, played, sound = measure("file://" + urllib.request.pathname2url(path),
                                                    seconds > 0)
                    print("%s (decoded %.0f MB), %s, page %.1f MB, %s: peak %.0f MB opened, "
                          "%.0f MB after %d s played (sound %s); goal 1.5 x picture + 150 = "
                          "%.0f MB" % (plabel, decoded, tlabel, os.path.getsize(path) / 1e6, form,
                                       opened, played, PLAY_S, sound, 1.5 * decoded + 150))
                    sys.stdout.flush()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
