#!/usr/bin/env python3
"""Writes hostile packages for the viewers: one file per case into a folder.

Usage: hostile_files.py STUB GOOD_JPEG OUTDIR
Each file is the stub followed by a package whose parts are broken, huge or
in the wrong order. Prints the case names, one per line.
"""
import os
import random
import struct
import sys
import zlib

PANO, HOT, SND = b"{*pano*}", b"{*hotspots*}", b"{*pano_sound*}"


def records(text=b""):
    return b"|".join(b"%d#%d#%d#%s" % (k, 10 * k, 20, text if k < 3 else b"") for k in range(10))


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_bomb(side):
    # A grey picture side x side pixels: a few hundred kilobytes that would
    # decode to side * side bytes (and four times that as 32-bit pixels).
    ihdr = struct.pack(">IIBBBBB", side, side, 8, 0, 0, 0, 0)
    comp = zlib.compressobj(9)
    row = b"\0" * (side + 1)
    idat = b"".join(comp.compress(row) for _ in range(side)) + comp.flush()
    return b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"IDAT", idat) + png_chunk(b"IEND", b"")


def gif_claiming(w, h):
    head = b"GIF89a" + struct.pack("<HHBBB", w, h, 0xF7, 0, 0) + bytes(3 * 256)
    image = b"\x2c" + struct.pack("<HHHHB", 0, 0, w, h, 0) + b"\x08" + b"\x02\x4c\x01\x00" + b"\x3b"
    return head + image


def bmp_claiming(w, h):
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, 0, 2835, 2835, 0, 0)
    body = b"\x7f" * 4096
    return b"BM" + struct.pack("<IHHI", 14 + len(info) + len(body), 0, 0, 54) + info + body


def main():
    stub_path, jpeg_path, out = sys.argv[1:4]
    stub = open(stub_path, "rb").read()
    jpeg = open(jpeg_path, "rb").read()
    rnd = random.Random(8)
    noise = bytes(rnd.getrandbits(8) for _ in range(200000))
    cases = {
        "truncated_jpeg": PANO + jpeg[: len(jpeg) // 3] + HOT + b"K",
        "random_picture": PANO + noise + HOT + b"K",
        "zero_byte_picture": PANO + HOT + b"K",
        "gif_60000": PANO + gif_claiming(60000, 60000) + HOT + b"K",
        "bmp_60000": PANO + bmp_claiming(60000, 60000) + HOT + b"K",
        "png_bomb": PANO + png_bomb(20000) + HOT + b"K",
        "random_midi": PANO + jpeg + HOT + SND + b"MThd" + noise[:50000] + b"K",
        "random_mp3": PANO + jpeg + HOT + SND + noise[:50000] + b"K",
        "megabyte_hotspots": PANO + jpeg + HOT + records(b"x" * 350000) + b"K",
        "order_hot_pano": HOT + records() + PANO + jpeg + b"K",
        "order_sound_hot": PANO + jpeg + SND + b"ID3" + HOT + records() + b"K",
        "order_sound_pano_hot": SND + b"ID3" + PANO + jpeg + HOT + b"K",
        "order_hot_sound_pano": HOT + SND + PANO + jpeg + b"K",
        "markers_only": PANO + HOT + SND + b"K",
        "markers_twice": PANO + PANO + HOT + HOT + SND + SND + b"K",
        "far_hotspots": PANO + jpeg + HOT + b"|".join(
            b"%d#%s#Weit" % (k, b"2147483600#5" if k % 2 else b"-3e38#2147483600") for k in range(10)) + b"K",
    }
    os.makedirs(out, exist_ok=True)
    for name, package in cases.items():
        path = os.path.join(out, name)
        with open(path, "wb") as f:
            f.write(stub + package)
        os.chmod(path, 0o755)
        print(name)


if __name__ == "__main__":
    main()
