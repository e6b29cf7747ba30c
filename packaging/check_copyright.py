#!/usr/bin/env python3
"""Checks that the copyright file names a licence for every file the
portable runtime carries: each path of the runtime's listing (written by
portable/bundle.py) must match a Files: pattern of a stanza whose patterns
name the runtime (runtime/...). Prints what is not covered.

Usage: check_copyright.py COPYRIGHT RUNTIME_LISTING
"""
import fnmatch
import sys


def runtime_patterns(path):
    patterns, in_files = [], False
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("Files:"):
                in_files = True
                words = line[len("Files:"):].split()
            elif in_files and line.startswith(" "):
                words = line.split()
            else:
                in_files = False
                continue
            patterns += [w[len("runtime/"):] for w in words if w.startswith("runtime/")]
    return patterns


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
    print(f"{len(files) - len(missing)} of {len(files)} carried files covered")
    sys.exit(1 if missing or not files else 0)


if __name__ == "__main__":
    main()
