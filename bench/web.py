#!/usr/bin/env python3
"""Web shows in headless Chromium and Firefox, as the screen shows them: the
time from the navigation's start to the first screenshot of a 200 x 100 clip
in the window's middle that shows the picture (the page's preview, where it
has one) and to the first that shows it sharp, beside the same browser
opening the bare JPEG in a plain page, for a 6- and a 30-megapixel
panorama, interleaved; and the frames a second while the show moves.
Prints figures, asserts nothing.

Usage: web.py PACK BIG_PICTURE_FILE [chromium|firefox ...]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import browsers  # noqa: E402

RUNS = int(os.environ.get("TORMELIN_BENCH_RUNS", "7"))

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


CLIP = (540, 350, 200, 100)   # in the 1280 x 800 window


def clip_figures(png):
    """The clip's mean brightness and its sharpness: the mean square of the
    steps between neighbouring pixels along each row (an edge one pixel
    wide counts far more than the same edge spread out)."""
    w, h, rows = browsers.png_pixels(png)
    step = len(rows[0]) // w
    total, edges = 0, 0
    for row in rows:
        grey = [row[i] + row[i + 1] + row[i + 2] for i in range(0, len(row), step)]
        total += sum(grey)
        edges += sum((a - b) ** 2 for a, b in zip(grey, grey[1:]))
    return total / (3 * w * h), edges / (9 * (w - 1) * h)


def on_screen(b, url, sharp_at=None, timeout=30):
    """Seconds from the navigation's start to the first clip that shows a
    picture, and to the first at least 70 % as sharp as `sharp_at`; without
    it, the clip's sharpness once the page is ready (a reference)."""
    b.open("about:blank")
    t0 = time.monotonic()
    b.navigate(url)
    first = full = None
    while time.monotonic() - t0 < timeout:
        try:
            shot = b.screenshot(CLIP)
        except browsers.BrowserError:
            continue  # no page yet to take from
        t = time.monotonic() - t0
        bright, sharp = clip_figures(shot)
        if first is None and bright > 30:
            first = t
        if sharp_at is not None and first is not None and sharp >= 0.7 * sharp_at:
            return first, t
        if sharp_at is None and first is not None and b.eval("!!document.body.dataset.ready"):
            time.sleep(0.5)
            return clip_figures(b.screenshot(CLIP))[1]
    raise browsers.BrowserError("%s: no sharp picture within %d s" % (url, timeout))


def figures(b, show_url, plain_url):
    refs = {u: on_screen(b, u) for u in (show_url, plain_url)}  # also warms the file cache
    first, show, plain = [], [], []
    for i in range(RUNS):
        f, s = on_screen(b, "%s?run=%d" % (show_url, i), refs[show_url])
        first.append(f)
        show.append(s)
        plain.append(on_screen(b, "%s?run=%d" % (plain_url, i), refs[plain_url])[1])
    b.open(show_url + "?fps")
    b.wait("document.body.dataset.ready", timeout=120)
    return first, show, plain, b.eval(FPS, timeout=30)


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
            with open(show, encoding="utf-8") as f:
                page = f.read()
            at = page.find('id="preview">') + len('id="preview">')
            preview = page.index("</script>", at) - at
            cases.append((label, w, h, url(show), url(plain), os.path.getsize(jpeg),
                          os.path.getsize(show), preview))
        for name in names:
            with browsers.launch(name, 1280, 800) as b:
                for label, w, h, show_url, plain_url, jpeg_size, show_size, preview in cases:
                    try:
                        first, show, plain, fps = figures(b, show_url, plain_url)
                    except browsers.BrowserError as e:
                        print("%s, %s: failed: %s" % (name, label, e))
                        continue
                    med = lambda v: statistics.median(v) * 1000  # noqa: E731
                    print("%s, %s (%dx%d; JPEG %.2f MB, page %.2f MB, preview %.1f kB = %.2f %%"
                          " of the page): first view %.0f ms (goal: at most 300), sharp picture"
                          " %.0f ms, bare JPEG %.0f ms, ratio %.2f (goal: at most 1.3);"
                          " %.1f frames/s while moving (moving=%s)"
                          % (name, label, w, h, jpeg_size / 1e6, show_size / 1e6, preview / 1e3,
                             100 * preview / show_size, med(first), med(show), med(plain),
                             med(show) / med(plain), fps["fps"], fps["moving"]))
                    sys.stdout.flush()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
