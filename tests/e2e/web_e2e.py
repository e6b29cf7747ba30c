#!/usr/bin/env python3
"""Web shows written by the packer, opened from file:// in headless Chromium
and Firefox: title, movement by time, markers, texts shown literally, the
tune's decoded length, no request leaving the file, a picture that the
browser cannot decode; then phones and tablets in both orientations
(Chromium as a touch screen, Firefox as windows of their sizes): every
control inside the screen and large enough for a finger, taps on H, a
marker and stop, a turn of the screen; and a desktop's bar as designed.

Usage: web_e2e.py PACK BIG_PICTURE_FILE SOUND_FIXTURE [chromium|firefox|webkit ...]
One browser of each kind opens every page in turn.
"""
import base64
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browsers  # noqa: E402

BROKEN_TEXT = "Das Panoramabild kann in diesem Browser nicht angezeigt werden."
TUNE_SECONDS = 1.05   # sound_fixture's tune.mid: notes, then a rest
TONE_SECONDS = 52800 / 44100   # sound_fixture's tone.mp3: "1200 ms" of 44 frames a ms
LONG_SECONDS = 40.0   # a tune long enough for the page's media element (over 30 s)

# Above 30 megapixels a page holds the picture smaller: the wide picture is
# just above, so its markers are placed on the smaller picture.
MAX_PIXELS = 30000000
WIDE, TALL = (15100, 2000), (900, 5000)

# Hotspot slots with texts that must come out as text; the other slots stay
# empty, so the numbers 1, 3 and 10 also show that an empty slot keeps its
# number free. They lie around the picture's middle height, in view at 100 %.
HOTSPOTS = [
    (1, 180, 800, '</script><script>document.body.dataset.pwned = "script"</script>'),
    (3, 520, 1000, '<img src=x onerror="document.body.dataset.pwned = \'img\'">'),
    (10, 860, 1200, 'Grüße & "Zitate" \'einfach\' <b>fett</b> &amp; &lt;x&gt; \\u0041'),
]


class Report:
    def __init__(self):
        self.passed = self.failed = 0

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
            print("ok: " + name)
        else:
            self.failed += 1
            print("FAILED: %s%s" % (name, ": " + str(detail) if detail != "" else ""))
        sys.stdout.flush()
        return ok

    def group(self, name, fn, *args):
        """Runs fn; an exception in it fails the group, not the whole run."""
        try:
            fn(*args)
        except Exception as e:  # noqa: BLE001 - reported and counted
            self.check(name, False, "%s: %s" % (type(e).__name__, e))
            if not isinstance(e, browsers.BrowserError):
                traceback.print_exc(file=sys.stdout)


R = Report()


def near(a, b, tolerance):
    return abs(a - b) <= tolerance


def run(*argv):
    p = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                       timeout=120)
    return p.returncode, p.stdout


def show_json(html):
    m = re.search(r'<script type="application/json" id="show">(.*?)</script>', html, re.S)
    return json.loads(m.group(1)) if m else None


def title_for(name, w, h):
    return "Zelvorin  - Panorama: %s  Groesse: %dx%d Pixel" % (name, w, h)


# --- the pages ------------------------------------------------------------

class Page:
    """A written page and what the test knows of it. `original` is the size
    of the picture file packed; `size` the picture's size in the page (set
    by check_written), `hotspots` their places on that picture."""

    def __init__(self, path, kind, start, original, hotspots=(), sound=None):
        self.path, self.kind, self.start = path, kind, start
        self.original = self.size = original
        self.packed_hotspots = self.hotspots = list(hotspots)
        self.sound = sound
        self.url = "file://" + urllib.request.pathname2url(path)

    @property
    def title(self):
        return title_for(os.path.basename(self.path)[:-len(".html")], *self.size)

    def copy(self, path):
        shutil.copyfile(self.path, path)
        page = Page(path, self.kind, self.start, self.original, self.packed_hotspots, self.sound)
        page.size, page.hotspots = self.size, self.hotspots
        return page


def write_pages(work, pack, picture_file, fixture):
    wide, tall = os.path.join(work, "wide.jpg"), os.path.join(work, "tall.png")
    for args in (("jpeg", "%d" % WIDE[0], "%d" % WIDE[1], wide),
                 ("png", "%d" % TALL[0], "%d" % TALL[1], tall)):
        code, out = run(picture_file, *args)
        if code != 0:
            raise RuntimeError("big_picture_file %s: %s" % (args, out))
    code, out = run(fixture, "make", work)
    if code != 0:
        raise RuntimeError("sound fixtures: " + out)
    records = ["%d#0#0#" % k for k in range(10)]
    for n, x, y, text in HOTSPOTS:
        records[n - 1] = "%d#%d#%d#%s" % (n - 1, x, y, text)
    hot = os.path.join(work, "hot.txt")
    with open(hot, "w", encoding="utf-8") as f:
        f.write("|".join(records))

    wide_page = os.path.join(work, "Blick über Ähren.html")
    code, out = run(pack, "--web", "--picture", wide, "--hotspots", hot,
                    "--sound", os.path.join(work, "tune.mid"), "--start", "K", "-o", wide_page)
    R.check("pack --web a wide show (exit %d)" % code, code == 0 and os.path.isfile(wide_page), out)
    # Without --stub the shape chooses; the name gets its .html.
    code, out = run(pack, "--web", "--picture", tall, "--sound", os.path.join(work, "tone.mp3"),
                    "--start", "A", "-o", os.path.join(work, "Turm"))
    tall_page = os.path.join(work, "Turm.html")
    R.check("pack --web a tall show, .html appended (exit %d)" % code,
            code == 0 and os.path.isfile(tall_page) and not os.path.exists(tall_page[:-5]), out)

    # A long tune: a quiet tone, mono at a low rate, so that it is made fast.
    long_mp3 = os.path.join(work, "long.mp3")
    rate = 22050
    tone = bytes(([0, 8, 0, 0, 0, 248, 0, 0] * (rate // 4))[:rate * 2])  # 1 s, 16-bit
    p = subprocess.run(["lame", "--quiet", "-r", "-s", "22.05", "--bitwidth", "16", "--signed",
                        "--little-endian", "-m", "m", "-b", "24", "-", long_mp3],
                       input=tone * int(LONG_SECONDS), stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, timeout=60)
    long_page = os.path.join(work, "Lange Weise.html")
    code, out = run(pack, "--web", "--picture", tall, "--sound", long_mp3, "--start", "K",
                    "-o", long_page)
    R.check("pack --web a show with a %g s tune (exit %d)" % (LONG_SECONDS, code),
            p.returncode == 0 and code == 0 and os.path.isfile(long_page),
            p.stdout.decode(errors="replace") + out)

    pages = {
        "wide": Page(wide_page, "wide", "K", WIDE, HOTSPOTS, TUNE_SECONDS),
        "tall": Page(tall_page, "tall", "A", TALL, (), TONE_SECONDS),
        "long": Page(long_page, "tall", "K", TALL, (), LONG_SECONDS),
    }
    for key in ("wide", "tall", "long"):
        check_written(pages[key])

    # The title follows the file's own name, whatever it was written as.
    pages["copy"] = pages["tall"].copy(os.path.join(work, "Kopie 2.html"))

    # A picture that no browser decodes: a PNG signature, then garbage.
    broken = os.path.join(work, "Kaputt.html")
    with open(tall_page, encoding="utf-8") as f:
        html = f.read()
    junk = base64.b64encode(b"\x89PNG\r\n\x1a\n" + bytes(range(256)) * 40).decode()
    html, n = re.subn(r'(<script type="text/plain" id="picture">)[^<]*(</script>)'
                      r'(<script type="text/plain" class="picture">[^<]*</script>)*',
                      lambda m: m.group(1) + junk + m.group(2), html)
    R.check("broken page made from the tall page", n == 1)
    with open(broken, "w", encoding="utf-8") as f:
        f.write(html)
    pages["broken"] = Page(broken, "tall", "A", TALL)
    return pages


def check_written(page):
    """What the written file holds, read without a browser."""
    with open(page.path, encoding="utf-8") as f:
        html = f.read()
    show = show_json(html)
    name = os.path.basename(page.path)
    if not R.check(name + ": show data readable", show is not None):
        return
    R.check(name + ": kind and start", (show["kind"], show["start"]) == (page.kind, page.start),
            show)
    w0, h0 = page.original
    w, h = show["picture"]["width"], show["picture"]["height"]
    if w0 * h0 <= MAX_PIXELS:
        R.check(name + ": picture as packed", (w, h) == (w0, h0) and show["original"] is None,
                show)
    else:
        R.check("%s: %dx%d picture held at %dx%d" % (name, w0, h0, w, h),
                MAX_PIXELS * 0.995 < w * h <= MAX_PIXELS and near(w / h, w0 / h0, w0 / h0 * 0.002)
                and show["original"] == {"width": w0, "height": h0}, show)
    page.size = (w, h)
    page.hotspots = [(n, x * w / w0, y * h / h0, t) for n, x, y, t in page.packed_hotspots]
    got = [(h["n"], h["x"], h["y"], h["text"]) for h in show["hotspots"]]
    R.check(name + ": hotspots as packed, on the picture as held",
            len(got) == len(page.hotspots) and
            all(g[0] == k[0] and g[3] == k[3] and near(g[1], k[1], 0.5) and near(g[2], k[2], 0.5)
                for g, k in zip(got, page.hotspots)), got)
    R.check(name + ": hotspot button", show["hotspotButton"] == bool(page.hotspots))
    if page.sound:
        seconds = (show.get("sound") or {}).get("seconds", 0)
        R.check(name + ": sound.seconds %.4f is the tune's %.3f" % (seconds, page.sound),
                near(seconds, page.sound, page.sound * 0.01))
    for n, _, _, text in page.packed_hotspots:
        raw = text[:20]
        R.check(name + ": text %d not in the page as it stands" % n, raw not in html)


# --- what a page does in the browser ----------------------------------------

JS_VISIBLE = """((e) => { if (!e) return false; const s = getComputedStyle(e);
  const r = e.getBoundingClientRect();
  return s.display !== 'none' && s.visibility !== 'hidden' && r.width > 0 && r.height > 0; })"""

JS_MARKERS = """(() => {
  const vis = %s;
  const rect = (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; };
  const stage = document.getElementById('stage').getBoundingClientRect();
  return {
    copies: [...document.querySelectorAll('#strip img.copy')].map(rect),
    stage: [stage.left, stage.top, stage.right, stage.bottom],
    markers: [...document.querySelectorAll('#strip .marker')].filter(vis).map((m) => {
      const r = m.getBoundingClientRect(), cx = r.left + r.width / 2, cy = r.top + r.height / 2;
      const hit = document.elementFromPoint(cx, cy);
      return {n: Number(m.dataset.n), label: m.textContent, rect: rect(m), centre: [cx, cy],
              onTop: !!hit && (hit === m || m.contains(hit))};
    }),
  };
})()""" % JS_VISIBLE

# Speed in CSS pixels a second along x and y, measured over `ms`; with `hog`
# every frame first burns that many ms, so that frames come three times more
# seldom than the display's rate.
JS_SPEED = """(async (ms, hog) => {
  const strip = document.getElementById('strip');
  const pos = () => { const m = new DOMMatrix(getComputedStyle(strip).transform); return [m.m41, m.m42]; };
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  let busy = hog > 0;
  const burn = () => { const t = performance.now(); while (performance.now() - t < hog); if (busy) requestAnimationFrame(burn); };
  if (busy) requestAnimationFrame(burn);
  await frame(); await frame();
  const p0 = pos(), t0 = performance.now();
  let frames = 0;
  while (performance.now() - t0 < ms) { await frame(); frames++; }
  const p1 = pos(), t1 = performance.now();
  busy = false;
  const s = (t1 - t0) / 1000;
  return {vx: (p1[0] - p0[0]) / s, vy: (p1[1] - p0[1]) / s, fps: frames / s,
          inline: strip.style.transform};
})(%d, %d)"""

# The tune's base64 text: its element's and its pieces' after it.
JS_DECODE_SOUND = """(async () => {
  const text = [document.getElementById('tune'), ...document.querySelectorAll('script.tune')]
    .map((e) => e.textContent.trim()).join('');
  const bytes = Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  const buffer = await new OfflineAudioContext(1, 1, 44100).decodeAudioData(bytes.buffer);
  return buffer.duration;
})()"""


# Runs before a page's scripts: counts the page's tune decodes and keeps
# its audio context as window.__tuneContext; counts the plays of media
# elements.
_TUNE_WATCH = """() => {
  const play = HTMLMediaElement.prototype.play;
  let plays = 0;
  HTMLMediaElement.prototype.play = function (...args) {
    plays++;
    return play.apply(this, args);
  };
  Object.defineProperty(window, '__tunePlays', {get: () => plays});
  const C = window.AudioContext;
  if (!C) return;
  const decode = C.prototype.decodeAudioData;
  let n = 0;
  C.prototype.decodeAudioData = function (...args) { n++; return decode.apply(this, args); };
  Object.defineProperty(window, '__tuneDecodes', {get: () => n});
  window.AudioContext = class extends C {
    constructor(...args) { super(...args); window.__tuneContext = this; }
  };
}"""


# Runs before a page's scripts: odd browsers. With ?nodecode in its address
# the page's img.decode() rejects, as browsers may do for a large picture
# that they can still draw; with ?noaudio there is no Web Audio.
_ODD_BROWSER = """() => {
  if (location.search.includes('nodecode')) {
    HTMLImageElement.prototype.decode = function () {
      return Promise.reject(new DOMException('refused', 'EncodingError'));
    };
  }
  if (location.search.includes('noaudio')) {
    delete window.AudioContext;
    delete window.webkitAudioContext;
  }
}"""


def check_odd_browsers(b, pages, name):
    """A refused decode() is no broken picture: the show starts; a picture
    that cannot be drawn still gets the message. Without Web Audio the
    sound button is hidden and the show runs."""
    b.open(pages["tall"].url + "?nodecode")
    state = b.wait("document.body.dataset.ready === '1' || document.body.dataset.error || ''")
    R.check("%s: decode() refused, the picture still shown (%r)" % (name, state), state is True)
    b.open(pages["broken"].url + "?nodecode")
    state = b.wait("document.body.dataset.error || document.body.dataset.ready || ''")
    R.check("%s: decode() refused, a broken picture still said (%r)" % (name, state),
            state == "picture")
    b.open(pages["wide"].url + "?noaudio")
    b.wait("document.body.dataset.ready === '1'")
    b.key("h")
    seen = b.eval("[typeof AudioContext, %s(document.getElementById('sound')),"
                  " document.body.dataset.sound, document.body.dataset.moving]" % JS_VISIBLE)
    R.check("%s: without Web Audio no sound button, the show runs %r" % (name, seen),
            seen == ["undefined", False, "off", "1"])


def check_tune_waits(b, page, tag):
    """Where the browser holds sound back until a gesture, the tune waits
    undecoded (a long one takes hundreds of megabytes decoded); where it
    lets it play at once (Chromium here), it is decoded once, to play. A
    long tune plays through a media element, never decoded whole."""
    long = page.sound > 30
    if long:
        # The browser lets it play at once, or holds it back: asked once
        # where it refuses the element's play() (Chromium here), not at all
        # where it says ahead that it would refuse (Firefox).
        running = b.poll("document.body.dataset.sound === 'playing'", timeout=3)
        says = b.eval("!!navigator.getAutoplayPolicy")
        want = ["playing", 0, 1] if running else ["waiting", 0, 0 if says else 1]
    else:
        running = b.eval("window.__tuneContext.state === 'running'")
        if running:
            b.poll("document.body.dataset.sound === 'playing'", timeout=5)
        want = ["playing", 1, 0] if running else ["waiting", 0, 0]
    state = b.eval("[document.body.dataset.sound, window.__tuneDecodes, window.__tunePlays]")
    R.check("%s: the tune decoded only to play (%s, %s decodes, %s media plays, sound %s)" %
            (tag, state[0], state[1], state[2], "let to play" if running else "held back"),
            state == want)


# What the copies showed when the show started and when the page said it
# was ready: the preview first, then the picture over it.
_FIRST_VIEW = """() => {
  window.__views = [];
  const note = (what) => {
    const img = document.querySelector('#strip img.copy');
    window.__views.push([what, img ? img.currentSrc.slice(0, 16) : '',
                         img ? img.style.backgroundImage.slice(0, 20) : '']);
  };
  new MutationObserver((records) => {
    for (const r of records) note(r.attributeName);
  }).observe(document, {attributes: true, subtree: true, attributeFilter: ['data-shown', 'data-ready']});
}"""


def check_first_view(b, page, tag):
    views = b.eval("window.__views")
    kinds = [v[0] for v in views]
    R.check("%s: the preview, then the picture over it" % tag,
            kinds == ["data-shown", "data-ready"] and
            views[0][1].startswith("data:image/jpeg") and views[0][2].startswith('url("data:image/jpeg') and
            views[1][1].startswith("blob:") and views[1][2] == "", views)


def open_page(b, page, tag):
    t0 = time.monotonic()
    b.open(page.url)
    state = b.wait("document.body.dataset.ready === '1' || document.body.dataset.error || ''",
                   timeout=30)
    R.check("%s: painted (%s) after %.1f s" % (tag, state, time.monotonic() - t0), state is True,
            b.eval("document.body.dataset"))


def check_title(b, page, tag):
    title = b.title()
    R.check("%s: title %r" % (tag, title),
            title.replace("\u00a0", " ") == page.title and "  " not in title, page.title)


def check_movement(b, page, tag, speed_by_time):
    R.check(tag + ": moving", b.eval("document.body.dataset.moving") == "1")
    light = b.eval(JS_SPEED % (1500, 0), timeout=20)
    R.check(tag + ": moved with translate3d (%r)" % light["inline"],
            light["inline"].startswith("translate3d("))
    if page.kind == "wide":
        R.check("%s: glides left (%.1f, %.1f px/s)" % (tag, light["vx"], light["vy"]),
                light["vx"] < -5 and abs(light["vy"]) < 0.5)
    else:
        # Started with its bottom in view ("A"), it can only move down.
        R.check("%s: moves down (%.1f, %.1f px/s)" % (tag, light["vx"], light["vy"]),
                light["vy"] > 5 and abs(light["vx"]) < 0.5)
    if speed_by_time:
        # Frames that take at least twice as long as they did.
        hog = max(40, 2000 / max(light["fps"], 1))
        heavy = b.eval(JS_SPEED % (1500, hog), timeout=20)
        v0, v1 = abs(light["vx"] + light["vy"]), abs(heavy["vx"] + heavy["vy"])
        R.check("%s: speed by time: %.1f px/s at %.0f fps, %.1f px/s at %.0f fps" %
                (tag, v0, light["fps"], v1, heavy["fps"]),
                heavy["fps"] < light["fps"] * 0.7 and near(v1, v0, 0.2 * v0))


def check_markers(b, page, tag):
    if not page.hotspots:
        R.check(tag + ": no H button", not b.eval(JS_VISIBLE + "(document.getElementById('hot'))"))
        return
    count = len(page.hotspots)
    R.check(tag + ": H button", b.eval(JS_VISIBLE + "(document.getElementById('hot'))"))
    tip = b.eval("document.getElementById('hot').title")
    R.check(tag + ": H tool tip %r" % tip, tip == "Hotspots anzeigen, Anzahl: %d" % count)
    R.check(tag + ": no marker before H", b.eval(JS_MARKERS)["markers"] == [])
    # Stop, so that the pointer stays over what it is put on, and back at
    # the start place (a new size puts it there), however long it moved.
    b.key(" ")
    b.wait("document.body.dataset.moving === '0'", timeout=5)
    b.key("-")
    b.key("0")
    b.key("h")
    copies = 2 if page.kind == "wide" else 1
    b.wait("(%s).markers.length >= %d" % (JS_MARKERS, copies * count), timeout=5)
    # The picture takes its new place with the next frame.
    b.eval("new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))")
    seen = b.eval(JS_MARKERS)
    ms = seen["markers"]
    R.check("%s: %d markers after H" % (tag, len(ms)), len(ms) == copies * count, ms)
    R.check(tag + ": numbers and labels",
            sorted((m["n"], m["label"]) for m in ms) ==
            sorted((n, "[%d]" % n) for n, _, _, _ in page.hotspots for _ in range(copies)),
            [(m["n"], m["label"]) for m in ms])
    pw = page.size[0]
    misplaced = []
    for c in seen["copies"]:
        scale = c[2] / pw
        for n, x, y, _ in page.hotspots:
            want = (c[0] + x * scale, c[1] + y * scale)
            if not any(m["n"] == n and near(m["rect"][0], want[0], 1.5) and
                       near(m["rect"][1], want[1], 1.5) for m in ms):
                misplaced.append((n, want))
    R.check("%s: markers at their picture pixels in %d copies" % (tag, len(seen["copies"])),
            len(seen["copies"]) == copies and not misplaced,
            {"missing": misplaced, "markers": [(m["n"], m["rect"][:2]) for m in ms]})
    check_popups(b, page, tag, seen)
    b.key("h")
    R.check(tag + ": H again hides the markers",
            b.poll("(%s).markers.length === 0" % JS_MARKERS, timeout=5))


def check_popups(b, page, tag, seen):
    stage = seen["stage"]
    js_popup = "%s(document.getElementById('popup'))" % JS_VISIBLE
    js_made = ("[document.querySelectorAll('img:not(.copy), b').length,"
               " document.scripts.length, document.body.dataset.pwned || '']")
    before = b.eval(js_made)
    # A place on the picture away from every marker, to close a popup.
    away = (stage[0] + 5, stage[1] + 5)
    for n, _, _, text in page.hotspots:
        spots = [m for m in seen["markers"] if m["n"] == n and m["onTop"] and
                 stage[0] <= m["centre"][0] < stage[2] and stage[1] <= m["centre"][1] < stage[3]]
        if not R.check("%s: marker %d can be pointed at" % (tag, n), spots, seen["markers"]):
            continue
        b.move(*away)
        b.move(*spots[0]["centre"])
        b.poll(js_popup, timeout=3)
        shown = b.eval("[%s, document.getElementById('popup').textContent]" % js_popup)
        R.check("%s: popup %d shows its text literally" % (tag, n), shown == [True, text], shown)
        b.move(*away)
        R.check("%s: popup %d closes when the pointer moves on" % (tag, n),
                b.poll("!" + js_popup, timeout=3))
    after = b.eval(js_made)
    R.check("%s: no element made from a text" % tag, after == [0, before[1], ""], after)


def check_sound(b, page, tag):
    # The first key press is the gesture that lets the sound start (the
    # wide page had H); M then switches it off and on. An M that comes
    # first starts it (once decoded: a moment later).
    if page.hotspots:
        b.poll("document.body.dataset.sound === 'playing'", timeout=5)
    state = b.eval("document.body.dataset.sound")
    R.check("%s: sound %s" % (tag, state),
            state == "playing" if page.hotspots else state in ("waiting", "playing"))
    for want in (["playing"] if state == "waiting" else []) + ["stopped", "playing"]:
        b.key("m")
        b.poll("document.body.dataset.sound === '%s'" % want, timeout=3)
        state = b.eval("document.body.dataset.sound")
        R.check("%s: M: sound %s" % (tag, state), state == want)
    long = page.sound > 30
    if long or b.name != "webkit":
        # A call or a locked screen suspends the tune's context (pauses its
        # element): the page no longer says it plays, and the next key
        # brings it back.
        held = "document.querySelector('audio')" if long else "window.__tuneContext"
        b.eval(held + (".pause()" if long else ".suspend()"))
        R.check(tag + ": interrupted, the tune is not said to play",
                b.poll("document.body.dataset.sound === 'waiting'", timeout=3))
        b.key("]")
        R.check(tag + ": the next key resumes it",
                b.poll("document.body.dataset.sound === 'playing' && " +
                       ("!%s.paused" % held if long else "%s.state === 'running'" % held),
                       timeout=5))
    if long:
        check_long_tune(b, page, tag)
    show = b.eval("JSON.parse(document.getElementById('show').textContent).sound")
    seconds = b.eval(JS_DECODE_SOUND, timeout=30)
    R.check("%s: tune decodes to %.4f s (written %.4f s, made %.3f s)" %
            (tag, seconds, show["seconds"], page.sound),
            near(seconds, show["seconds"], show["seconds"] * 0.01) and
            near(seconds, page.sound, page.sound * 0.01))


def check_long_tune(b, page, tag):
    """The long tune's element: as long as the tune, it plays on, and at
    its end it starts again."""
    media = "document.querySelector('audio')"
    seen = b.eval("[%s.duration, %s.loop, %s.currentTime]" % (media, media, media))
    R.check("%s: the element holds the tune, %.3f s long (made %.3f s), and loops" %
            (tag, seen[0], page.sound),
            near(seen[0], page.sound, page.sound * 0.01) and seen[1] is True)
    b.eval(media + ".currentTime = %s.duration - 0.5" % media)
    played = b.poll("%s.currentTime < 5 && %s.currentTime > 0 && !%s.paused" %
                    (media, media, media), timeout=5)
    R.check("%s: past its end the tune plays again from its start (at %.2f s, sound %s)" %
            (tag, b.eval(media + ".currentTime"), b.eval("document.body.dataset.sound")),
            played and b.eval("document.body.dataset.sound") == "playing")


def check_requests(b, page, tag):
    # After a few more frames, in case a request comes late.
    b.eval("new Promise((r) => setTimeout(r, 200))")
    own = urllib.parse.unquote(page.url)
    foreign = [u for u in b.requests if urllib.parse.unquote(u) != own and
               not u.startswith(("data:", "blob:"))]
    R.check("%s: no request leaves the file (%d made)" % (tag, len(b.requests)), not foreign,
            foreign)
    blocked = b.blocked()
    R.check(tag + ": nothing refused by the page's policy", blocked == [], blocked)


def check_broken(b, page, tag):
    b.open(page.url)
    state = b.wait("document.body.dataset.error || document.body.dataset.ready", timeout=30)
    R.check("%s: error state %r" % (tag, state), state == "picture")
    shown = b.eval("[%s(document.getElementById('message')),"
                   " document.getElementById('message').textContent.trim()]" % JS_VISIBLE)
    R.check(tag + ": message shown", shown == [True, BROKEN_TEXT], shown)


def check_recorder(b, tag, work):
    """The request check can fail: a page that asks the network is seen."""
    with socket.socket() as s:   # a port that nothing listens on
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    probe = os.path.join(work, "probe.html")
    with open(probe, "w") as f:
        f.write('<!DOCTYPE html><title>p</title><img src="http://127.0.0.1:%d/x.png">' % port)
    b.open("file://" + probe)
    b.eval("new Promise((r) => setTimeout(r, 300))")
    R.check(tag + ": the recorder sees a page's request",
            any(":%d/" % port in u for u in b.requests), b.requests)


# --- phones and tablets -----------------------------------------------------

# CSS px and device pixel ratio: phones and a tablet in both orientations.
SCREENS = [
    ("phone", 390, 844, 3), ("phone", 844, 390, 3),
    ("small phone", 320, 568, 2), ("small phone", 568, 320, 2),
    ("tablet", 768, 1024, 2), ("tablet", 1024, 768, 2),
]
TOUCH_TARGET = 44   # CSS px, a finger's target on a touch screen

# Every control the receiver can use: where it is, how large, and whether a
# tap at its middle reaches it.
JS_CONTROLS = """(() => {
  const vis = %s;
  const out = [];
  for (const e of document.querySelectorAll('#frame button, #frame input, #frame .arrow, #pan')) {
    if (!vis(e)) continue;
    const r = e.getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    out.push({name: e.id || e.className, rect: [r.left, r.top, r.right, r.bottom],
              reached: !!hit && (hit === e || e.contains(hit) || hit.contains(e))});
  }
  return {controls: out, touch: document.body.classList.contains('touch'),
          width: innerWidth, height: innerHeight,
          scrollWidth: document.documentElement.scrollWidth,
          bar: document.getElementById('toolbar').getBoundingClientRect().top};
})()""" % JS_VISIBLE

JS_VIEW = """(() => {
  const img = document.querySelector('#strip img.copy').getBoundingClientRect();
  const stage = document.getElementById('stage').getBoundingClientRect();
  const bar = document.getElementById('toolbar').getBoundingClientRect();
  return {size: document.getElementById('size').value, img: [img.left, img.top, img.width, img.height],
          stage: [stage.left, stage.top, stage.right, stage.bottom], bar: bar.top};
})()"""


def centre(rect):
    return (rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2


def check_controls(b, tag, touch_wanted):
    seen = b.eval(JS_CONTROLS)
    w, h = seen["width"], seen["height"]
    R.check("%s: bar for fingers %s" % (tag, seen["touch"]), seen["touch"] == touch_wanted)
    outside = [c["name"] for c in seen["controls"]
               if c["rect"][0] < 0 or c["rect"][1] < 0 or c["rect"][2] > w + 0.5 or
               c["rect"][3] > h + 0.5 or not c["reached"]]
    R.check("%s: %d controls inside the screen and reached" % (tag, len(seen["controls"])),
            len(seen["controls"]) >= 4 and not outside, outside)
    if touch_wanted:
        small = [(c["name"], round(c["rect"][2] - c["rect"][0]), round(c["rect"][3] - c["rect"][1]))
                 for c in seen["controls"]
                 if c["rect"][2] - c["rect"][0] < TOUCH_TARGET - 0.5 or
                 c["rect"][3] - c["rect"][1] < TOUCH_TARGET - 0.5]
        R.check("%s: every control at least %d px a side" % (tag, TOUCH_TARGET), not small, small)
    R.check("%s: nothing overflows sideways (%d in %d)" % (tag, seen["scrollWidth"], w),
            seen["scrollWidth"] <= w)
    return {c["name"]: c["rect"] for c in seen["controls"]}


def check_taps(b, page, tag, controls):
    """H, a marker 20 px beside its middle, its popup inside the screen,
    stop: all by a finger."""
    b.tap(*centre(controls["hot"]))
    b.wait("(%s).markers.length > 0" % JS_MARKERS, timeout=5)
    b.tap(*centre(controls["play"]))
    R.check(tag + ": a tap on stop stops",
            b.poll("document.body.dataset.moving === '0'", timeout=3))
    seen = b.eval(JS_MARKERS)
    bar = b.eval("document.getElementById('toolbar').getBoundingClientRect().top")
    spots = [m for m in seen["markers"] if m["onTop"] and 25 <= m["centre"][0] < b.width - 25 and
             25 <= m["centre"][1] < bar - 25]
    if R.check(tag + ": a marker in view", spots, seen["markers"]):
        m = spots[0]
        b.tap(m["centre"][0] + 18, m["centre"][1] + 18)
        shown = b.poll("%s(document.getElementById('popup'))" % JS_VISIBLE, timeout=3)
        R.check(tag + ": a tap beside marker %d opens its text" % m["n"], shown)
        r = b.eval("(() => { const r = document.getElementById('popup').getBoundingClientRect();"
                   " return [r.left, r.top, r.right, r.bottom]; })()")
        R.check(tag + ": the popup inside the screen above the bar %r" % r,
                r[0] >= 0 and r[1] >= 0 and r[2] <= b.width + 0.5 and r[3] <= bar + 0.5)
    b.tap(*centre(controls["hot"]))
    b.tap(*centre(controls["play"]))


def check_tune_taps(b, page, tag):
    """On a touch screen a tap starts the long tune, and after an
    interruption the next tap brings it back."""
    b.open(page.url)
    b.wait("document.body.dataset.ready === '1'")
    x, y = b.width / 3, b.height / 3
    b.tap(x, y)
    R.check(tag + ": a tap starts the long tune",
            b.poll("document.body.dataset.sound === 'playing'", timeout=5),
            b.eval("document.body.dataset.sound"))
    b.eval("document.querySelector('audio').pause()")
    b.poll("document.body.dataset.sound === 'waiting'", timeout=3)
    b.tap(x, y)
    R.check(tag + ": interrupted, the next tap brings it back",
            b.poll("document.body.dataset.sound === 'playing' &&"
                   " !document.querySelector('audio').paused", timeout=5),
            b.eval("document.body.dataset.sound"))


def check_rotation(b, page, tag, w, h):
    """A chosen size and the picture's place survive turning the screen."""
    b.resize(w, h)
    b.wait("document.body.dataset.ready === '1'")
    b.key("-")
    before = b.eval(JS_VIEW)
    b.resize(h, w)
    b.eval("new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))")
    after = b.eval(JS_VIEW)
    R.check("%s: size %s%% kept when turned" % (tag, before["size"]),
            after["size"] == before["size"] and near(after["img"][2], before["img"][2], 1), after)
    img, stage = after["img"], after["stage"]
    if page.kind == "wide":
        room = (stage[1] + after["bar"]) / 2
        R.check("%s: turned, the picture centred above the bar (%.1f, %.1f)" %
                (tag, img[1] + img[3] / 2, room), near(img[1] + img[3] / 2, room, 1.5))
    else:
        room = (stage[0] + stage[2]) / 2
        R.check("%s: turned, the picture centred across (%.1f, %.1f)" %
                (tag, img[0] + img[2] / 2, room), near(img[0] + img[2] / 2, room, 1.5))


def check_desktop_bar(b, pages, name):
    """A desktop with a mouse keeps the viewers' design: the wide bar's
    buttons at their places, 25 x 19 px, at 1024 px and wider."""
    b.resize(1024, 768)
    b.open(pages["wide"].url)
    b.wait("document.body.dataset.ready === '1'")
    controls = check_controls(b, name + " wide desktop 1024x768", False)
    frame = b.eval("document.getElementById('frame').getBoundingClientRect().left")
    hot, full = controls.get("hot", [0] * 4), controls.get("full", [0] * 4)
    R.check("%s wide desktop: buttons at the design's places" % name,
            [round(v - frame) for v in (hot[0], hot[2], full[0], full[2])] == [612, 637, 836, 861]
            and round(hot[3] - hot[1]) == 19, (hot, full, frame))


# --- everyone -------------------------------------------------------------

AXE_SCRIPT = os.path.join(
    os.environ.get("TORMELIN_NPM_DIR") or
    os.path.join(os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"),
                 "tormelin-npm"), "node_modules", "axe-core", "axe.min.js")

# The show's own look that an accessibility rule finds fault with: the pan
# strip's white text on the viewers' olive (contrast 4.2, the rule asks 4.5).
OWN_LOOK = {("color-contrast", "#pan")}

JS_AXE = """axe.run(document).then((r) => r.violations.map((v) => ({
  id: v.id, impact: v.impact, nodes: v.nodes.map((n) => n.target.join(' '))})))"""

JS_NAMES = """[...document.querySelectorAll('#frame button, #frame input')]
  .filter((e) => !e.hidden).map((e) => [e.id, e.getAttribute('aria-label') || ''])"""


def check_everyone(b, pages):
    """axe-core on both pages (with a marker's text open on the wide one),
    German names, keyboard focus seen, and less motion asked for."""
    with open(AXE_SCRIPT) as f:
        axe = f.read()
    b.resize(1366, 768)
    for key in ("wide", "tall"):
        page = pages[key]
        tag = "chromium %s" % os.path.basename(page.path)
        b.open(page.url)
        b.wait("document.body.dataset.ready === '1'")
        if page.hotspots:
            b.key("h")
            b.key(" ")
            m = b.wait("(%s).markers.find((m) => m.onTop && m.centre[0] > 0 && "
                       "m.centre[0] < innerWidth)" % JS_MARKERS)
            b.move(*m["centre"])
            b.wait("%s(document.getElementById('popup'))" % JS_VISIBLE, timeout=3)
            live = b.eval("document.getElementById('popup').getAttribute('aria-live')")
            R.check(tag + ": the open text is read out (aria-live %r)" % live, live == "polite")
        b.run_script(axe)
        found = b.eval(JS_AXE, timeout=60)
        bad = [v for v in found if v["impact"] in ("critical", "serious") and
               not all((v["id"], n) in OWN_LOOK for n in v["nodes"])]
        R.check("%s: no critical or serious axe-core finding besides the show's look "
                "(%d findings in all)" % (tag, len(found)), not bad, bad)
        names = b.eval(JS_NAMES)
        R.check(tag + ": every control has a German name",
                names and all(n for _, n in names) and
                not any(w in n for _, n in names for w in ("Speed", "Size", "Start/Stop ")),
                names)
        # Tab from the page's start: the first control focused shows it.
        b.key("Tab")
        focus = b.eval("[document.activeElement.id,"
                       " getComputedStyle(document.activeElement).outlineStyle]")
        R.check("%s: focus seen on %s (outline %s)" % (tag, focus[0], focus[1]),
                focus[0] != "" and focus[1] not in ("none", ""), focus)
    b.emulate_media({"prefers-reduced-motion": "reduce"})
    try:
        for key in ("wide", "tall"):
            tag = "chromium %s reduced motion" % key
            b.open(pages[key].url)
            b.wait("document.body.dataset.ready === '1'")
            b.eval("new Promise((r) => setTimeout(r, 300))")
            still = b.eval("[document.body.dataset.moving,"
                           " document.getElementById('play').className,"
                           " document.getElementById('play').getAttribute('aria-label')]")
            R.check("%s: starts still, the button shows how it starts %r" % (tag, still),
                    still == ["0", "symbol start", "Bildlauf starten"])
            b.key(" ")
            R.check(tag + ": Space starts it",
                    b.poll("document.body.dataset.moving === '1'", timeout=3))
    finally:
        b.emulate_media({})


BUDGET_MB = 4                 # Chromium's limit for one decoded picture: a low-end phone's
BUDGET_CLIP = (440, 250, 400, 200)   # CSS px of the screen compared, on the wide picture


def placed_clip(b):
    """The page stopped at its start place (a new size puts it there): a
    clip of the screen's pixels."""
    b.key(" ")
    b.wait("document.body.dataset.moving === '0'", timeout=5)
    b.key("-")
    b.key("0")
    b.eval("new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))")
    return b"".join(browsers.png_pixels(b.screenshot(BUDGET_CLIP))[2])


def check_budget(b, page, name):
    """Where the browser decodes a picture over its budget for one picture
    at a reduced scale (as Chrome does on a phone; here its command-line
    switch), the page shows it as sharp as without the budget; without a
    budget the copies stay single images."""
    b.open(page.url)
    b.wait("document.body.dataset.ready === '1'")
    whole = b.eval("[...document.querySelectorAll('#strip .copy')].map((e) =>"
                   " [e.tagName, e.naturalWidth]).concat([document.body.dataset.bands || ''])")
    R.check("%s: without a budget each copy is the picture, whole %r" % (name, whole),
            whole == [["IMG", page.size[0]]] * 2 + [""])
    sharp = placed_clip(b)
    flags = ["--max-decoded-image-size-mb=%d" % BUDGET_MB]
    with browsers.launch("chromium", b.width, b.height, flags=flags) as low:
        low.open(page.url)
        low.wait("document.body.dataset.ready === '1'")
        t0 = time.monotonic()
        low.poll("document.body.dataset.bands", timeout=30)
        bands = low.eval("document.body.dataset.bands || ''")
        after = time.monotonic() - t0
        seen = placed_clip(low)
    diff = sum(abs(x - y) for x, y in zip(sharp, seen)) / len(sharp)
    R.check("%s: a budget of %d MB, the picture in %s bands %.1f s after it was ready: %.2f from "
            "the picture without a budget (of 255)" % (name, BUDGET_MB, bands or "no", after, diff),
            bands != "" and len(seen) == len(sharp) and diff < 1.0)


def check_fitting_start(b, page, tag):
    """On a phone turned sideways the wide picture starts at the size that
    fits its height above the bar; the size bar still reaches 100 %."""
    b.scale = 3
    b.resize(844, 390)
    b.open(page.url)
    b.wait("document.body.dataset.ready === '1'")
    seen = b.eval(JS_VIEW)
    top, height = seen["img"][1], seen["img"][3]
    room = seen["bar"] - seen["stage"][1]
    R.check("%s: starts at %s%%, %.0f px high in %.0f px above the bar" %
            (tag, seen["size"], height, room),
            height <= room + 0.5 and height > room * 0.9 and top >= seen["stage"][1] - 0.5)
    R.check(tag + ": the size bar still reaches 100 %",
            b.eval("Number(document.getElementById('size').max) >= 100"))


def run_screens(name, pages):
    """The pages on phones and tablets: a touch screen where the engine
    emulates one, else a window of that size and a mouse."""
    t0 = time.monotonic()
    touch = name == "chromium"
    with browsers.launch(name, 390, 844, 3, touch=touch) as b:
        for key in ("wide", "tall"):
            page = pages[key]
            # Opened once, then shown on each screen in turn as a window
            # that changes its size.
            for i, (kind, w, h, scale) in enumerate(SCREENS):
                tag = "%s %s %s %dx%d" % (name, key, kind, w, h)
                b.scale = scale
                b.resize(w, h)
                if i == 0:
                    b.open(page.url)
                b.wait("document.body.dataset.ready === '1'")
                b.eval("new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))")
                # Without a touch screen the viewers' own bar stays where it fits.
                fits = w >= 877 if key == "wide" else h >= 590
                controls = check_controls(b, tag, touch or not fits)
                if touch and key == "wide" and kind != "tablet":
                    R.group(tag + " taps", check_taps, b, page, tag, controls)
            R.group("%s %s rotation" % (name, key), check_rotation, b, page,
                    "%s %s phone" % (name, key), 390, 844)
        if touch:
            R.group(name + " fitting start", check_fitting_start, b, pages["wide"],
                    name + " wide phone 844x390")
            R.group(name + " tune taps", check_tune_taps, b, pages["long"],
                    name + " long tune phone 844x390")
    print("== %s screens done in %.1f s" % (name, time.monotonic() - t0))


def run_browser(name, pages, work):
    t0 = time.monotonic()
    with browsers.launch(name, 1280, 800) as b:
        print("== %s (started in %.1f s)" % (name, time.monotonic() - t0))
        if name != "webkit":
            b.add_script(_TUNE_WATCH)
            b.add_script(_ODD_BROWSER)
            b.add_script(_FIRST_VIEW)
        # WebKit's driver sees no request (see browsers.WebKit); the other
        # two engines check what the pages ask for.
        checks_requests = name != "webkit"
        if checks_requests:
            R.group(name + ": recorder", check_recorder, b, name, work)
        for key, speed_by_time in (("wide", True), ("tall", False)):
            page = pages[key]
            tag = "%s %s" % (name, os.path.basename(page.path))
            R.group(tag, open_page, b, page, tag)
            if name != "webkit":
                if key == "wide":  # a JPEG; the tall show's PNG has no preview
                    R.group(tag + " first view", check_first_view, b, page, tag)
                R.group(tag + " tune", check_tune_waits, b, page, tag)
            R.group(tag + " title", check_title, b, page, tag)
            R.group(tag + " movement", check_movement, b, page, tag, speed_by_time)
            R.group(tag + " markers", check_markers, b, page, tag)
            R.group(tag + " sound", check_sound, b, page, tag)
            if checks_requests:
                R.group(tag + " requests", check_requests, b, page, tag)
        page = pages["long"]
        tag = "%s %s" % (name, os.path.basename(page.path))
        R.group(tag, open_page, b, page, tag)
        if name != "webkit":
            R.group(tag + " tune", check_tune_waits, b, page, tag)
        R.group(tag + " sound", check_sound, b, page, tag)
        page = pages["copy"]
        tag = "%s %s" % (name, os.path.basename(page.path))
        R.group(tag, open_page, b, page, tag)
        R.group(tag + " title", check_title, b, page, tag)
        page = pages["broken"]
        tag = "%s %s" % (name, os.path.basename(page.path))
        R.group(tag, check_broken, b, page, tag)
        if checks_requests:
            R.group(tag + " requests", check_requests, b, page, tag)
        R.group(name + " desktop bar", check_desktop_bar, b, pages, name)
        if name != "webkit":
            R.group(name + " odd browsers", check_odd_browsers, b, pages, name)
        if name == "chromium":
            R.group(name + " everyone", check_everyone, b, pages)
            R.group(name + " decode budget", check_budget, b, pages["wide"], name)
    print("== %s done in %.1f s" % (name, time.monotonic() - t0))
    R.group(name + " screens", run_screens, name, pages)


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    pack, picture_file, fixture = sys.argv[1:4]
    names = sys.argv[4:] or ["chromium", "firefox", "webkit"]
    browsers.exit_on_signals()
    work = tempfile.mkdtemp(prefix="tormelin-web-")
    try:
        pages = write_pages(work, pack, picture_file, fixture)
        for name in names:
            R.group(name, run_browser, name, pages, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed" % (R.passed, R.failed))
    return 0 if R.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
