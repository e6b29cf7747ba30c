#!/usr/bin/env python3
"""Web shows in headless Chromium and Firefox: the time from opening the page
to its first painted picture, beside the same browser opening the bare JPEG
in a plain page, for a 6- and a 30-megapixel panorama; and the frames a
second while the show moves. Prints figures, asserts nothing.

Usage: web.py PACK BIG_PICTURE_FILE [chromium|firefox ...]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import browsers  # noqa: E402

RUNS = 7

# Notes when body gets data-ready, in ms since the navigation started.
READY_CLOCK = """() => {
  new MutationObserver((_, observer) => {
    if (document.body && document.body.dataset.ready) {
      window.__readyAt = performance.now();
      observer.disconnect();
    }
  }).observe(document, {attributes: true, subtree: true, attributeFilter: ['data-ready']});
}"""

# The bare picture at the window's height, ready the way the player sets it:
# decoded, then two animation frames (the first of them painted the
# picture). The query makes every load a new decode.
PLAIN_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>JPEG</title>
<style>html, body { margin: 0; background: #000; overflow: hidden; } img { height: 100vh; }</style>
</head><body><img id="pic" alt="">
<script>
const img = document.getElementById('pic');
img.src = '%s' + location.search;
img.decode().then(() => requestAnimationFrame(() => requestAnimationFrame(() => {
  document.body.dataset.ready = '1';
})));
</script></body></html>
"""

FPS = """(async () => {
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  await frame();
  const t0 = performance.now();
  let n = 0;
  while (performance.now() - t0 < 3000) { await frame(); n++; }
  return {fps: n / (performance.now() - t0) * 1000, moving: document.body.dataset.moving};
})()"""


def ready_ms(b, url):
    b.open("about:blank")
    b.open(url, timeout=120)
    b.wait("window.__readyAt || document.body.dataset.error", timeout=120)
    error = b.eval("document.body.dataset.error || ''")
    if error:
        raise browsers.BrowserError("%s: error %s" % (url, error))
    return b.eval("window.__readyAt")


def figures(b, show_url, plain_url):
    ready_ms(b, show_url)                   # once to warm the file cache
    show, plain = [], []
    for i in range(RUNS):
        show.append(ready_ms(b, "%s?run=%d" % (show_url, i)))
        plain.append(ready_ms(b, "%s?run=%d" % (plain_url, i)))
    ready_ms(b, show_url + "?fps")
    return show, plain, b.eval(FPS, timeout=30)


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    pack, picture_file = sys.argv[1:3]
    names = sys.argv[3:] or ["chromium", "firefox"]
    browsers.exit_on_signals()
    work = tempfile.mkdtemp(prefix="tormelin-webbench-")
    try:
        cases = []
        for label, w, h in (("6 MP", 6000, 1000), ("30 MP", 15000, 2000)):
            jpeg = os.path.join(work, "pano%dx%d.jpg" % (w, h))
            subprocess.run([picture_file, "jpeg", str(w), str(h), jpeg], check=True)
            show = os.path.join(work, "Schau %dx%d.html" % (w, h))
            subprocess.run([pack, "--web", "--picture", jpeg, "-o", show], check=True,
                           stdout=subprocess.DEVNULL)
            plain = os.path.join(work, "plain%dx%d.html" % (w, h))
            with open(plain, "w") as f:
                f.write(PLAIN_PAGE % os.path.basename(jpeg))
            url = lambda p: "file://" + urllib.request.pathname2url(p)  # noqa: E731
            cases.append((label, w, h, url(show), url(plain), os.path.getsize(jpeg),
                          os.path.getsize(show)))
        for name in names:
            with browsers.launch(name, 1280, 800) as b:
                b.add_script(READY_CLOCK)
                for label, w, h, show_url, plain_url, jpeg_size, show_size in cases:
                    try:
                        show, plain, fps = figures(b, show_url, plain_url)
                    except browsers.BrowserError as e:
                        print("%s, %s: failed: %s" % (name, label, e))
                        continue
                    med = statistics.median
                    print("%s, %s (%dx%d; JPEG %.1f MB, page %.1f MB): first picture %.0f ms"
                          " (best %.0f), bare JPEG %.0f ms (best %.0f), ratio of the medians"
                          " %.2f (goal: at most 1.3); %.1f frames/s while moving (moving=%s)"
                          % (name, label, w, h, jpeg_size / 1e6, show_size / 1e6, med(show),
                             min(show), med(plain), min(plain), med(show) / med(plain),
                             fps["fps"], fps["moving"]))
                    sys.stdout.flush()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
