#!/usr/bin/env python3
"""Writes maker_tune.js: one classic script that defines
globalThis.TormelinTune with all it needs inside, for the maker page to
carry inline. The worker's source (the tune's settings, tune_worker.js,
FluidSynth's and LAME's glue) is a string in it; FluidSynth's and LAME's
WebAssembly and the SoundFont are in that source, each gzip in base64 (the
worker unpacks them with the browser's DecompressionStream). FluidSynth's
glue comes with its WebAssembly inside as a data: URI; that is taken out,
since the worker hands the module its bytes itself. Also prints each piece's
size in the page.

Usage: tune_bundle.py OUT SETTINGS_JS SOURCE_DIR FLUIDSYNTH_JS LAME_JS LAME_WASM SOUNDFONT
"""
import base64
import gzip
import json
import os
import re
import sys


def packed(data):
    return base64.b64encode(gzip.compress(data, compresslevel=9, mtime=0)).decode("ascii")


def main():
    out, settings, source, fluid_js, lame_js, lame_wasm, font = sys.argv[1:8]
    read = lambda path: open(path, encoding="utf-8").read()
    raw = lambda path: open(path, "rb").read()

    glue = read(fluid_js)
    found = list(re.finditer(r'"data:application/octet-stream;base64,([A-Za-z0-9+/=]+)"', glue))
    if len(found) != 1:
        sys.exit("tune_bundle: %s: expected one embedded WebAssembly module, found %d"
                 % (fluid_js, len(found)))
    fluid_wasm = base64.b64decode(found[0].group(1))
    if fluid_wasm[:4] != b"\0asm":
        sys.exit("tune_bundle: %s: the data: URI holds no WebAssembly" % fluid_js)
    glue = glue[:found[0].start()] + '"data:application/octet-stream;base64,"' + glue[found[0].end():]

    pieces = {"fluidsynth": packed(fluid_wasm), "lame": packed(raw(lame_wasm)),
              "soundfont": packed(raw(font))}
    worker = "\n".join([
        read(settings),
        "var TormelinTunePacked = %s;" % json.dumps(pieces),
        read(os.path.join(source, "tune_worker.js")),
        glue,
        read(lame_js),
    ])
    bundle = "\n".join([
        "// Made by the build (web/maker/tune_bundle.py) from web/maker/ and the",
        "// WebAssembly of FluidSynth (js-synthesizer) and LAME; do not edit.",
        "(function () {",
        read(settings),
        read(os.path.join(source, "midi_length.js")),
        read(os.path.join(source, "mp3_tune.js")),
        "var TormelinTuneWorkerSource = %s;" % json.dumps(worker).replace("</", "<\\/"),
        read(os.path.join(source, "tune.js")),
        "})();",
        "",
    ])
    # The page carries it inline in a <script> element.
    if re.search(r"</script|<!--", bundle, re.IGNORECASE):
        sys.exit("tune_bundle: the bundle holds text that would end an inline script")
    with open(out + ".new", "w", encoding="utf-8") as f:
        f.write(bundle)
    os.replace(out + ".new", out)

    sizes = [("FluidSynth WebAssembly (gzip, base64)", len(pieces["fluidsynth"])),
             ("LAME WebAssembly (gzip, base64)", len(pieces["lame"])),
             ("SoundFont (gzip, base64)", len(pieces["soundfont"])),
             ("FluidSynth and LAME glue", len(glue) + len(read(lame_js))),
             ("page-side and worker scripts", len(bundle) - sum(len(p) for p in pieces.values())
              - len(glue) - len(read(lame_js))),
             ("maker_tune.js in all", len(bundle))]
    with open(out + ".sizes", "w", encoding="utf-8") as f:
        for name, size in sizes:
            f.write("%-40s %9d bytes\n" % (name, size))


if __name__ == "__main__":
    main()
