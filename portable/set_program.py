#!/usr/bin/env python3
"""Writes the program name into a launcher's program field (see
program_field.h): set_program.py FILE NAME. The field's tag must occur
exactly once."""
import sys

FIELD = 64
TAG = b"TORMELIN-" + b"PROGRAM:"

path, name = sys.argv[1], sys.argv[2].encode()
with open(path, "rb") as f:
    data = bytearray(f.read())
at = data.find(TAG)
if at < 0 or data.find(TAG, at + 1) >= 0:
    sys.exit(f"{path}: the program field's tag must occur exactly once")
if len(TAG) + len(name) >= FIELD:
    sys.exit(f"{path}: program name {name!r} too long")
value = TAG + name
data[at:at + FIELD] = value + b"\0" * (FIELD - len(value))
with open(path, "wb") as f:
    f.write(data)
