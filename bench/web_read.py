#!/usr/bin/env python3
"""Large web shows: the time until the browser has read the page (its
DOMContentLoaded, from the navigation's start) in WebKitGTK against
Chromium, for pages written today (the picture's base64 text in pieces of
1 MiB) and in the form before pieces (one element), by picture size. The
pictures are noise, which JPEG cannot make small. WebKit needs an X display:
run it under xvfb-run. Prints figures, asserts nothing.

Usage: web_read.py PACK [MEGAPIXELS ...]   (default 6 15 30)
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import browsers  # noqa: E402

RUNS = 3
READ_MS = ("(() => { const n = performance.getEntriesByType('navigation')[0];"
           " return n ? n.domContentLoadedEventEnd : -1; })()")


def read_ms(b, url):
    b.open("about:blank")
    b.open(url, timeout=300)
    return b.eval(READ_MS)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    pack = sys.argv[1]
    sizes = [float(v) for v in sys.argv[2:]] or [6, 15, 30]
    browsers.exit_on_signals()
    work = tempfile.mkdtemp(prefix="tormelin-readbench-")
    try:
        cases = []
        for mp in sizes:
            h = int((mp * 1e6 / 3) ** 0.5)
            w = int(mp * 1e6 / h)
            jpeg = os.path.join(work, "noise%d.jpg" % w)
            subprocess.run(["convert", "-size", "%dx%d" % (w, h), "xc:gray", "+noise", "Random",
                            "-quality", "90", jpeg], check=True)
            page = os.path.join(work, "Rauschen %d.html" % w)
            subprocess.run([pack, "--web", "--picture", jpeg, "-o", page], check=True,
                           stdout=subprocess.DEVNULL)
            # The same page as written before there were pieces.
            with open(page, encoding="utf-8") as f:
                html = f.read()
            one = os.path.join(work, "Rauschen %d eins.html" % w)
            with open(one, "w", encoding="utf-8") as f:
                f.write(re.sub(r'</script><script type="text/plain" class="picture">', "", html))
            url = lambda p: "file://" + urllib.request.pathname2url(p)  # noqa: E731
            cases.append(("%g MP" % mp, os.path.getsize(page), url(page), url(one)))
        for name in ("chromium", "webkit"):
            with browsers.launch(name, 1280, 800) as b:
                for label, size, pieces, one in cases:
                    med = statistics.median
                    got = {}
                    for form, url in (("pieces", pieces), ("one element", one)):
                        runs = RUNS if form == "pieces" or name == "chromium" else 1
                        got[form] = med([read_ms(b, "%s?run=%d" % (url, i)) for i in range(runs)])
                    print("%s, %s page %.1f MB: read after %.0f ms in pieces, %.0f ms in one element"
                          % (name, label, size / 1e6, got["pieces"], got["one element"]))
                    sys.stdout.flush()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
