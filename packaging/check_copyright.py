#!/usr/bin/env python3
"""Checks the copyright file against what the portable runtime carries:
each path of the runtime's listing (written by portable/bundle.py) must
match a Files: pattern that names the runtime (runtime/...), and each such
pattern must match a carried file. Prints what is not covered and what is
named but not carried.

Usage: check_copyright.py COPYRIGHT RUNTIME_LISTING
"""
import fnmatch
import sys

import licences


def runtime_patterns(path):
    return [p[len("runtime/"):] for patterns, _ in licences.stanzas(path) for p in patterns
            if p.startswith("runtime/")]


def carried(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()[1:]  # the first line sums the runtime up
    return [l.split(None, 1)[1] for l in lines if l.strip()]


def main():
    patterns = runtime_patterns(sys.argv[1])
    files = carried(sys.argv[2])
    missing = [f for f in files if not any(fnmatch.fnmatchcase(f, p) for p in patterns)]
    for f in missing:
        print(f"no licence in the copyright file for runtime/{f}")
    stale = [p for p in patterns if not any(fnmatch.fnmatchcase(f, p) for f in files)]
    for p in stale:
        print(f"the copyright file names runtime/{p}, which the runtime does not carry")
    print(f"{len(files) - len(missing)} of {len(files)} carried files covered")
    sys.exit(1 if missing or stale or not files else 0)


if __name__ == "__main__":
    main()
