#!/usr/bin/env python3
"""The Werkstatt as one web page, used as a maker uses it, from file:// in
headless Chromium and Firefox: a real photo opened through the file chooser,
three hotspots placed by clicks and given texts (one with HTML and script in
it), one moved by a drag and one by keys, undo and redo, a tune, the name,
saved; the saved page then opened as a receiver opens it (title, movement,
markers on their points, texts literal, the tune's length), listed by
tormelin-pack and opened again in the maker. Bad files are refused with a
reason and change nothing.

Usage: maker_e2e.py MAKER_PAGE PACK SOUND_FIXTURE [chromium|firefox ...]
"""
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browsers  # noqa: E402
import web_e2e  # noqa: E402
from web_e2e import R  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
PHOTO_SIZE = (640, 427)   # photo_fixture.sh's photograph
NAME = "Maus im Feld"
TEXTS = ["Gipfel & Grat, 3000 m", '<b>fett</b> </script><script>document.body.dataset.pwned = 1</script>',
         "Grüße & \"Zitate\""]

JS_STATE = """(() => ({
  status: document.getElementById('status').textContent,
  error: document.getElementById('status').classList.contains('error'),
  slots: [...document.querySelectorAll('.slot')].map((li) => [
    li.querySelector('.where').textContent, li.querySelector('textarea').value]),
  shown: (document.getElementById('picture') || {}).naturalWidth || 0,
}))()"""

JS_RECT = """((s) => { const r = document.querySelector(s).getBoundingClientRect();
  return [r.left, r.top, r.width, r.height]; })(%s)"""


def rect(b, selector):
    return b.eval(JS_RECT % json.dumps(selector))


def where(state, n):
    text = state["slots"][n - 1][0]
    if text == "frei":
        return None
    parts = text.split()
    return int(parts[1]), int(parts[3])


def make_bad_files(work, photo_path):
    """Files a maker might pick by mistake, and what the page says of each."""
    with open(photo_path, "rb") as f:
        photo = f.read()
    bad = {
        "Notiz.txt": (b"Nur ein Text, kein Bild.\n", "ist weder ein Bild"),
        "abgebrochen.jpg": (photo[:len(photo) // 2], "ist unvollständig"),
        # A header that says 65000 x 4000: more than the viewers read.
        "riesig.jpg": (b"\xff\xd8" + b"\xff\xc0\x00\x11\x08\x0f\xa0\xfd\xe8\x03\x01\x11\x00\x02\x11\x00"
                       b"\x03\x11\x00" + b"\xff\xd9", "größer, als die Viewer lesen"),
        # A PNG with a good header and nothing a browser can decode.
        "kaputt.png": (b"\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x00\x20\x00\x00\x00\x10\x08\x02"
                       b"\x00\x00\x00\x00\x00\x00\x00" + bytes(range(256)) * 4,
                       "kann dieser Browser nicht lesen"),
    }
    paths = {}
    for name, (data, reason) in bad.items():
        path = os.path.join(work, name)
        with open(path, "wb") as f:
            f.write(data)
        paths[path] = reason
    return paths


def check_refusals(b, bad, tag):
    before = b.eval(JS_STATE)
    for path, reason in bad.items():
        b.set_files("#picture-file", [path])
        b.wait("document.getElementById('status').classList.contains('error') && "
               "document.getElementById('status').textContent.includes(%s)" %
               json.dumps(os.path.basename(path)), timeout=20)
        after = b.eval(JS_STATE)
        R.check("%s: %s refused: %s" % (tag, os.path.basename(path), after["status"][:90]),
                reason in after["status"] and after["error"])
        R.check("%s: %s changed nothing" % (tag, os.path.basename(path)),
                after["slots"] == before["slots"] and after["shown"] == before["shown"])


def make_show(b, work, photo, tag):
    b.set_files("#picture-file", [photo])
    b.wait("(document.getElementById('picture') || {}).naturalWidth > 0 && "
           "document.getElementById('picture').complete", timeout=30)
    state = b.eval(JS_STATE)
    R.check("%s: the photo is open: %s" % (tag, state["status"][:60]), state["status"].startswith("%d × %d Pixel" % PHOTO_SIZE))
    view = rect(b, "#view")
    clicks = [(view[0] + view[2] * f, view[1] + view[3] * 0.5) for f in (0.2, 0.5, 0.8)]
    for (x, y), text in zip(clicks, TEXTS):
        b.click(x, y)
        b.wait("document.activeElement && document.activeElement.tagName === 'TEXTAREA'", timeout=5)
        b.type_text(text)
    state = b.eval(JS_STATE)
    R.check(tag + ": three hotspots with their texts",
            [s[1] for s in state["slots"][:3]] == TEXTS and state["slots"][3][0] == "frei", state["slots"])
    # A separator typed is refused, the text stays.
    b.eval("document.getElementById('slot1').focus()")
    b.type_text("#")
    refused = b.eval(JS_STATE)["slots"][0][1]
    R.check(tag + ": '#' refused as typed", refused == TEXTS[0], refused)

    # Marker 1 dragged by (60, 30) CSS px, marker 2 moved by keys.
    m1 = rect(b, '.marker[data-n="1"]')
    p1 = where(state, 1)
    scale = b.eval("parseFloat(document.getElementById('canvas').style.transform.split('scale(')[1])")
    x0, y0 = m1[0] + 4, m1[1] + 4
    b.drag([(x0, y0), (x0 + 20, y0 + 10), (x0 + 40, y0 + 20), (x0 + 60, y0 + 30)])
    moved = where(b.eval(JS_STATE), 1)
    want = (p1[0] + 60 / scale, p1[1] + 30 / scale)
    R.check("%s: marker 1 dragged from %s to %s (want %s)" % (tag, p1, moved, want),
            abs(moved[0] - want[0]) <= 2 and abs(moved[1] - want[1]) <= 2)
    p2 = where(state, 2)
    b.eval("document.querySelector('.marker[data-n=\"2\"]').focus()")
    for _ in range(3):
        b.key("ArrowRight")
    b.chord("Shift", "ArrowDown")
    keyed = where(b.eval(JS_STATE), 2)
    R.check("%s: marker 2 moved by keys %s -> %s" % (tag, p2, keyed), keyed == (p2[0] + 3, p2[1] + 10))

    # Undo and redo, also while a text box has the focus.
    b.eval("document.getElementById('slot3').focus()")
    for _ in range(2):
        b.chord("Control", "z")
    undone = b.eval(JS_STATE)
    R.check(tag + ": two undos: the keys' moves and the drag",
            where(undone, 2) == p2 and where(undone, 1) == p1, undone["slots"][:3])
    for _ in range(2):
        b.chord("Control", "y")
    redone = b.eval(JS_STATE)
    R.check(tag + ": two redos", where(redone, 2) == keyed and where(redone, 1) == moved)

    # Unsaved work asks before the page is left, and survives a reload.
    asks = b.eval("(() => { const e = new Event('beforeunload', {cancelable: true});"
                  " window.__leave(e); return e.defaultPrevented; })()")
    R.check(tag + ": leaving with unsaved changes asks first", asks is True)
    before = b.eval(JS_STATE)
    b.eval("new Promise((r) => setTimeout(r, 800))")
    b.open(b.eval("location.href"))
    b.wait("!document.getElementById('dialog').hidden", timeout=20)
    offer = b.eval("document.getElementById('dialog-text').textContent")
    R.check(tag + ": the unsaved work is offered: " + offer[:70], "ungespeicherte Änderungen" in offer)
    b.eval("document.querySelector('#dialog-buttons button').click()")
    b.wait("(document.getElementById('picture') || {}).naturalWidth > 0", timeout=30)
    after = b.eval(JS_STATE)
    R.check(tag + ": the rescued work is as it was", after["slots"] == before["slots"], after["slots"][:3])

    # A sound that no viewer plays is refused with the reason; nothing changes.
    notes = os.path.join(work, "Notiz.txt")
    b.set_files("#sound-file", [notes])
    said = b.wait("document.getElementById('status').classList.contains('error') && "
                  "document.getElementById('status').textContent", timeout=20)
    R.check(tag + ": a text as the tune is refused: " + said[:90],
            said.startswith("„Notiz.txt“: Der Klang ist weder eine MIDI-Datei noch ein MP3-Klang") and
            b.eval("document.getElementById('sound-name').textContent") == "kein Klang")

    # The tune: a MIDI file, played into the page's MP3.
    b.set_files("#sound-file", [os.path.join(work, "tune.mid")])
    got = b.wait("window.TormelinTune === undefined ? 'none' : "
                 "(document.getElementById('sound-name').textContent.includes('MIDI') && "
                 "document.getElementById('sound-name').textContent.includes('in der Webseite') && "
                 "document.getElementById('sound-name').textContent) || "
                 "(document.getElementById('status').classList.contains('error') && "
                 "!document.getElementById('status').textContent.includes('Notiz.txt') && "
                 "'error: ' + document.getElementById('status').textContent)", timeout=60)
    R.check("%s: the tune is made: %s" % (tag, got), got != "none" and not got.startswith("error"))

    b.eval("(() => { const n = document.getElementById('name'); n.value = %s;"
           " n.dispatchEvent(new Event('input')); })()" % json.dumps(NAME))
    title = b.eval("document.title")
    R.check(tag + ": unsaved, said in the title %r" % title, title.startswith("• " + NAME))
    b.eval("document.getElementById('save').click()")
    b.wait("document.body.dataset.saved", timeout=60)
    final = b.eval(JS_STATE)
    R.check(tag + ": saved: " + final["status"][:70], final["status"].startswith("Als Webseite gespeichert"))
    return final


def saved_page(download_dir):
    deadline = time.monotonic() + 30
    path = os.path.join(download_dir, NAME + ".html")
    while time.monotonic() < deadline:
        if os.path.isfile(path) and not glob.glob(os.path.join(download_dir, "*.part")) and \
                not glob.glob(os.path.join(download_dir, "*.crdownload")):
            return path
        time.sleep(0.1)
    raise browsers.BrowserError("no download in %s: %s" % (download_dir, os.listdir(download_dir)))


def check_receiver(b, path, final, tag, fixture_seconds):
    spots = [(n, *where(final, n), TEXTS[n - 1]) for n in (1, 2, 3)]
    page = web_e2e.Page(path, "wide", "K", PHOTO_SIZE, spots, fixture_seconds)
    web_e2e.check_written(page)
    web_e2e.open_page(b, page, tag)
    web_e2e.check_title(b, page, tag)
    web_e2e.check_movement(b, page, tag, False)
    web_e2e.check_markers(b, page, tag)
    if fixture_seconds:
        web_e2e.check_sound(b, page, tag)
    web_e2e.check_requests(b, page, tag)


def check_listed(pack, path, tag):
    out = subprocess.run([pack, "--list", path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         text=True, timeout=60)
    R.check("%s: tormelin-pack --list reads it (exit %d)" % (tag, out.returncode),
            out.returncode == 0 and "web page: " in out.stdout and
            "3 with info text" in out.stdout and "text \"Gipfel & Grat, 3000 m\"" in out.stdout, out.stdout)


def check_reopened(b, maker_url, path, final, tag):
    b.open(maker_url)
    b.wait("document.body.dataset.ready")
    b.set_files("#page-file", [path])
    b.wait("(document.getElementById('picture') || {}).naturalWidth > 0", timeout=30)
    state = b.eval(JS_STATE)
    R.check(tag + ": the saved page opens again in the maker",
            state["slots"][:4] == final["slots"][:4] and b.eval("document.getElementById('name').value") == NAME,
            state["slots"][:4])


def run_browser(name, maker_page, pack, work, photo, fixture_seconds, bad):
    downloads = os.path.join(work, "downloads-" + name)
    os.mkdir(downloads)
    maker_url = "file://" + urllib.request.pathname2url(os.path.abspath(maker_page))
    with browsers.launch(name, 1280, 800, downloads=downloads) as b:
        # No save dialog in a headless run: the page downloads instead.
        b.add_script("() => { try { delete window.showSaveFilePicker; window.showSaveFilePicker = undefined; }"
                     " catch (e) {} }")
        # The saved page's tune is checked as the show test checks it.
        b.add_script(web_e2e._TUNE_WATCH)
        # A question before leaving would hold the browser's navigation: the
        # page's handler is kept aside, and called by the test.
        b.add_script("""() => { const add = window.addEventListener;
          window.addEventListener = function (type, fn, o) {
            if (type === 'beforeunload') { window.__leave = fn; return; }
            return add.call(this, type, fn, o); }; }""")
        tag = name + " maker"
        b.open(maker_url)
        b.wait("document.body.dataset.ready")
        R.check(tag + ": nothing refused by the page's policy", b.blocked() == [], b.blocked())
        R.group(tag + " refusals before", check_refusals, b, bad, tag)
        final = make_show(b, work, photo, tag)
        R.group(tag + " refusals after", check_refusals, b, bad, tag + " (with work)")
        R.check(tag + ": no element made from a text", b.eval("document.body.dataset.pwned || ''") == "")
        path = saved_page(downloads)
        R.group(tag + " receiver", check_receiver, b, path, final, name + " saved page", fixture_seconds)
        R.group(tag + " list", check_listed, pack, path, tag)
        R.group(tag + " reopened", check_reopened, b, maker_url, path, final, tag)


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    maker_page, pack, fixture = sys.argv[1:4]
    names = sys.argv[4:] or ["chromium", "firefox"]
    browsers.exit_on_signals()
    work = tempfile.mkdtemp(prefix="tormelin-maker-")
    try:
        code = subprocess.run([fixture, "make", work], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              text=True).returncode
        R.check("sound fixtures made", code == 0)
        photo = subprocess.run([os.path.join(HERE, "photo_fixture.sh")], stdout=subprocess.PIPE,
                               text=True, check=True).stdout.strip()
        bad = make_bad_files(work, photo)
        for name in names:
            R.group(name, run_browser, name, maker_page, pack, work, photo, web_e2e.TUNE_SECONDS, bad)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed" % (R.passed, R.failed))
    return 0 if R.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
