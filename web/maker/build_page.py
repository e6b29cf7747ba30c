#!/usr/bin/env python3
"""Builds Tormelin-Werkstatt.html: the maker page as one file.

    build_page.py --out PAGE --version V --template maker.html --style maker.css
                  --show-page page.html --show-style player.css --show-script player.js
                  SCRIPT.js ...

The maker's scripts go in as inline scripts in the order given, its style as
one style element; the show page's template, style and script (which the
maker writes pages with and runs as its preview) as JSON text. The page's
Content-Security-Policy allows exactly these scripts and styles by their
hashes, the player's among them (the preview runs it in a frame of this
page), plus what the page makes itself: pictures, sound, frames and workers
from blob: URLs, and WebAssembly.
"""
import argparse
import base64
import hashlib
import json
import os
import re
import sys


def sha256(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode() + "'"


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def inline_safe(name, text):
    # Inside <script> and <style> only "</script" / "</style" and "<!--"
    # change how the browser reads on.
    if re.search(r"</(script|style)|<!--", text, re.IGNORECASE):
        sys.exit("build_page: %s holds text that would end its element early" % name)
    return text


def main():
    p = argparse.ArgumentParser()
    for opt in ("out", "version", "template", "style", "show-page", "show-style", "show-script"):
        p.add_argument("--" + opt, required=True)
    p.add_argument("scripts", nargs="+")
    a = p.parse_args()

    style = inline_safe(a.style, read(a.style))
    scripts = [(s, inline_safe(s, read(s))) for s in a.scripts]
    show = {"page": read(a.show_page), "style": read(a.show_style), "script": read(a.show_script),
            "version": a.version}
    templates = json.dumps(show, ensure_ascii=False, separators=(",", ":"))
    templates = templates.replace("<", "\\u003c").replace(">", "\\u003e").replace("&", "\\u0026")

    csp = ("default-src 'none'; script-src " +
           " ".join(sha256(t) for _, t in scripts) + " " + sha256(show["script"]) +
           " 'wasm-unsafe-eval'; style-src " + sha256(style) + " " + sha256(show["style"]) +
           "; img-src data: blob:; media-src data: blob:; frame-src blob:; worker-src blob:")
    elements = "\n".join("<script>%s</script>" % t for _, t in scripts)

    page = read(a.template)
    fills = {"@CSP@": csp, "@STYLE@": style, "@TEMPLATES@": templates, "@SCRIPTS@": elements}
    for name in fills:
        if page.count(name) != 1:
            sys.exit("build_page: %s must be in the template once" % name)
    # One pass: what is filled in is never read for places again.
    page = re.sub("|".join(map(re.escape, fills)), lambda m: fills[m.group(0)], page)

    tmp = a.out + ".tmp"
    os.makedirs(os.path.dirname(os.path.abspath(a.out)), exist_ok=True)
    with open(tmp, "w", encoding="utf-8", newline="") as f:
        f.write(page)
    os.replace(tmp, a.out)


if __name__ == "__main__":
    main()
