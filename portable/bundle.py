#!/usr/bin/env python3
"""Packs the viewers' runtime into one compressed blob for the launcher.

The runtime is what the viewers need beyond a Linux desktop: the viewer
programs, every shared library they (and the Qt plugins they use) load that
is not listed in desktop_libs.txt, the Qt plugins, a qt.conf, and a General
MIDI SoundFont. Layout, relative to the runtime's folder:

    bin/<viewer>...  bin/qt.conf  lib/<soname>...  plugins/<kind>/<plugin>
    share/sounds/sf2/<soundfont>

Blob layout (little-endian), read by the launcher (runtime_blob.h):

    magic "TMLNRT01" | u64 archive size | u64 frame size | 32-byte id | frame

The frame is one zstd frame (with its content checksum) of the archive: for
each file  u32 path length | path | u32 mode | u64 size | bytes, ended by a
path length of 0. The id is the SHA-256 of the archive; it names the
runtime's folder in the receiver's cache.

Usage: bundle.py --out BLOB --desktop-libs FILE --plugin-dir DIR
                 --plugin KIND/NAME... --soundfont SF2 --level N
                 --listing TXT VIEWER...
"""
import argparse
import fnmatch
import hashlib
import os
import re
import struct
import subprocess
import sys
import tempfile

MAGIC = b"TMLNRT01"


def desktop_patterns(path):
    with open(path, encoding="utf-8") as f:
        return [l.strip() for l in f if l.strip() and not l.lstrip().startswith("#")]


def needed_libraries(elf):
    """Soname -> path of every library the dynamic loader resolves for elf."""
    out = subprocess.run(["ldd", elf], capture_output=True, text=True, check=True).stdout
    libs = {}
    for line in out.splitlines():
        m = re.match(r"\s*(\S+) => (\S+) \(0x", line)
        if m:
            libs[m.group(1)] = m.group(2)
        elif "not found" in line:
            sys.exit(f"bundle: {elf}: {line.strip()}")
    return libs


def stripped(path, tmp):
    """A copy of path without symbols or debug information."""
    dst = os.path.join(tmp, os.path.basename(path) + ".stripped")
    subprocess.run(["strip", "--strip-unneeded", "-o", dst, path], check=True)
    return dst


def entry(path, mode, data):
    name = path.encode()
    return struct.pack("<I", len(name)) + name + struct.pack("<IQ", mode, len(data)) + data


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--desktop-libs", required=True)
    ap.add_argument("--plugin-dir", required=True)
    ap.add_argument("--plugin", action="append", default=[])
    ap.add_argument("--soundfont", required=True)
    ap.add_argument("--level", default="19")
    ap.add_argument("--listing", required=True)
    ap.add_argument("viewers", nargs="+")
    a = ap.parse_args()

    skip = desktop_patterns(a.desktop_libs)
    plugins = [os.path.join(a.plugin_dir, p) for p in a.plugin]
    libs = {}
    for elf in a.viewers + plugins:
        libs.update(needed_libraries(elf))
    carried = {s: p for s, p in libs.items() if not any(fnmatch.fnmatch(s, g) for g in skip)}

    with tempfile.TemporaryDirectory() as tmp:
        files = []  # (path in runtime, mode, source file)
        for v in a.viewers:
            files.append(("bin/" + os.path.basename(v), 0o700, stripped(v, tmp)))
        for soname in sorted(carried):
            files.append(("lib/" + soname, 0o600, carried[soname]))
        for p, full in zip(a.plugin, plugins):
            files.append(("plugins/" + p, 0o600, full))
        files.append(("share/sounds/sf2/" + os.path.basename(a.soundfont), 0o600,
                      os.path.realpath(a.soundfont)))

        archive = bytearray()
        listing = []
        for path, mode, src in files:
            with open(src, "rb") as f:
                data = f.read()
            archive += entry(path, mode, data)
            listing.append((len(data), path))
        qt_conf = b"[Paths]\nPrefix=..\nPlugins=plugins\n"
        archive += entry("bin/qt.conf", 0o600, qt_conf)
        archive += struct.pack("<I", 0)

        raw = os.path.join(tmp, "archive")
        with open(raw, "wb") as f:
            f.write(archive)
        level = ["--ultra"] if int(a.level) > 19 else []
        subprocess.run(["zstd", "-q", "-f", "--check", "--long=27", *level, f"-{a.level}",
                        "-T0", raw, "-o", raw + ".zst"], check=True)
        with open(raw + ".zst", "rb") as f:
            frame = f.read()

    digest = hashlib.sha256(archive).digest()
    header = MAGIC + struct.pack("<QQ", len(archive), len(frame)) + digest
    tmp_out = a.out + ".new"
    with open(tmp_out, "wb") as f:
        f.write(header + frame)
    os.replace(tmp_out, a.out)

    with open(a.listing, "w", encoding="utf-8") as f:
        f.write(f"runtime {digest.hex()[:32]}: {len(files) + 1} files, "
                f"{len(archive)} bytes, {len(frame)} bytes compressed\n")
        for size, path in sorted(listing, reverse=True):
            f.write(f"{size:>10} {path}\n")


if __name__ == "__main__":
    main()
