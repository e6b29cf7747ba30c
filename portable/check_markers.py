#!/usr/bin/env python3
"""Refuses a stub that contains one of the package markers: the viewer would
find the stub's own bytes instead of its package. Deletes the stub then."""
import os
import sys

MARKERS = [b"{*" + m + b"*}" for m in (b"pano", b"hotspots", b"pano_sound")]

stub = sys.argv[1]
with open(stub, "rb") as f:
    data = f.read()
found = [(m.decode(), data.find(m)) for m in MARKERS if data.find(m) >= 0]
if found:
    os.remove(stub)
    for m, at in found:
        print(f"{stub}: contains the package marker {m} at byte {at}; stub removed",
              file=sys.stderr)
    sys.exit(1)
