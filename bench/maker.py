#!/usr/bin/env python3
"""The browser Werkstatt's figures, in headless Chromium and Firefox, from
file://: the page's size, its time until it can be used, a 30 MP JPEG
opened (against a bare page that shows the same JPEG), the frame rate while
a marker is dragged and a text typed on it, and the time to save a show of
that picture with a tune. Medians of RUNS runs; prints, asserts nothing.

Usage: bench/maker.py MAKER_PAGE BIG_PICTURE_FILE [TUNE] [chromium|firefox ...]
(BIG_PICTURE_FILE: build/tests/e2e/big_picture_file; TUNE a MIDI or MP3 file,
by default web_tune.py's 60 s MIDI tune)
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

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from web_tune import song  # noqa: E402

RUNS = 5
BIG = (15000, 2000)

# In every page: when the maker's picture element is first painted, after
# the file was chosen.
PAINT_PROBE = """() => {
  document.addEventListener('change', (e) => { if (e.target.id === 'picture-file') window.__chosen = performance.now(); }, true);
  new MutationObserver(() => {
    const p = document.getElementById('picture');
    if (p && !p.__seen) { p.__seen = true;
      requestAnimationFrame(() => requestAnimationFrame(() => { window.__painted = performance.now(); })); }
  }).observe(document, {subtree: true, childList: true});
}"""

JS_FPS = """(async (ms) => {
  let frames = 0, on = true;
  const tick = () => { frames++; if (on) requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
  await new Promise((r) => setTimeout(r, ms));
  on = false;
  return frames * 1000 / ms;
})(%d)"""


def url(path):
    return "file://" + urllib.request.pathname2url(os.path.abspath(path))


def median(values):
    return statistics.median(values) if values else float("nan")


def bare_page(work, jpeg, run):
    # A copy of its own each run: a browser keeps a picture it decoded.
    own = os.path.join(work, "bare-%d.jpg" % run)
    shutil.copyfile(jpeg, own)
    jpeg = own
    path = os.path.join(work, "bare-%d.html" % run)
    with open(path, "w") as f:
        f.write('<!DOCTYPE html><body style="margin:0;background:#000"><img id="p" src="%s">'
                '<script>p.decode().then(() => requestAnimationFrame(() => requestAnimationFrame(() => {'
                ' document.body.dataset.shown = performance.now(); })));</script>' % os.path.basename(jpeg))
    return path


def ready_ms(b, maker):
    t0 = time.monotonic()
    b.open(url(maker))
    b.wait("document.body.dataset.ready", timeout=30)
    return (time.monotonic() - t0) * 1000, b.eval("performance.now()")


def open_big(b, maker, jpeg):
    b.open(url(maker))
    b.wait("document.body.dataset.ready", timeout=30)
    b.set_files("#picture-file", [jpeg])
    b.wait("window.__painted", timeout=60)
    return b.eval("window.__painted - window.__chosen")


def interaction_fps(b):
    view = b.eval("(() => { const r = document.getElementById('view').getBoundingClientRect();"
                  " return [r.left, r.top, r.width, r.height]; })()")
    b.click(view[0] + view[2] / 2, view[1] + view[3] / 2)
    b.type_text("x")
    m = b.eval("(() => { const r = document.querySelector('.marker[data-n=\"1\"]').getBoundingClientRect();"
               " return [r.left + 3, r.top + 3]; })()")
    # Frames counted while the marker is dragged in small steps.
    b.eval("(() => { window.__fps = null; (%s).then((v) => { window.__fps = v; }); })()" % (JS_FPS % 1500))
    points = [(m[0] + k * 2, m[1] + (k % 7)) for k in range(90)]
    b.drag(points)
    drag = b.wait("window.__fps", timeout=10)
    b.eval("document.getElementById('slot1').focus()")
    b.eval("(() => { window.__fps = null; (%s).then((v) => { window.__fps = v; }); })()" % (JS_FPS % 1500))
    for _ in range(6):
        b.type_text("Gipfel ")
    typing = b.wait("window.__fps", timeout=10)
    return drag, typing


def save_ms(b, tune):
    if tune:
        b.set_files("#sound-file", [tune])
        b.wait("document.getElementById('sound-name').textContent.includes('in der Webseite') || "
               "document.getElementById('status').classList.contains('error')", timeout=300)
    b.eval("(() => { window.__t0 = performance.now(); document.getElementById('save').click(); })()")
    b.wait("document.body.dataset.saved", timeout=60)
    return b.eval("performance.now() - window.__t0")


def run(name, maker, jpeg, tune, work):
    downloads = os.path.join(work, "dl-" + name)
    os.mkdir(downloads)
    with browsers.launch(name, 1920, 1080, downloads=downloads) as b:
        b.add_script(PAINT_PROBE)
        b.add_script("() => { window.showSaveFilePicker = undefined; }")
        ready, opened, bares, saves = [], [], [], []
        for run_number in range(RUNS):
            ready.append(ready_ms(b, maker))
            b.open(url(bare_page(work, jpeg, run_number)))
            bares.append(b.wait("Number(document.body.dataset.shown)", timeout=60))
            opened.append(open_big(b, maker, jpeg))
        drag, typing = interaction_fps(b)
        saves.append(save_ms(b, tune))
        for f in os.listdir(downloads):
            os.remove(os.path.join(downloads, f))
        print("%s: ready after %.0f ms (wall, with the driver; %.0f ms in the page), medians of %d" %
              (name, median([r[0] for r in ready]), median([r[1] for r in ready]), RUNS))
        print("%s: %dx%d JPEG on the screen %.0f ms after it was chosen; a bare page shows it "
              "%.0f ms after its start (%.2f x)" %
              (name, BIG[0], BIG[1], median(opened), median(bares), median(opened) / median(bares)))
        print("%s: %.0f frames a second while a marker is dragged, %.0f while typing" % (name, drag, typing))
        print("%s: the %dx%d show with %s saved in %.0f ms (the tune made when it was chosen)" %
              (name, BIG[0], BIG[1], os.path.basename(tune), saves[0]))


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    maker, big_picture_file = sys.argv[1:3]
    rest = sys.argv[3:]
    tune = rest.pop(0) if rest and os.path.isfile(rest[0]) else None
    names = rest or ["chromium", "firefox"]
    print("maker page: %d bytes (%.2f MB)" % (os.path.getsize(maker), os.path.getsize(maker) / 1e6))
    work = tempfile.mkdtemp(prefix="tormelin-bench-maker-")
    try:
        jpeg = os.path.join(work, "big.jpg")
        subprocess.run([big_picture_file, "jpeg", str(BIG[0]), str(BIG[1]), jpeg], check=True,
                       stdout=subprocess.DEVNULL)
        if not tune:
            tune = os.path.join(work, "60s.mid")
            with open(tune, "wb") as f:
                f.write(song(60))
        for name in names:
            run(name, maker, jpeg, tune, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
