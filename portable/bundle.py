#!/usr/bin/env python3
"""Packs the viewers' runtime into one compressed blob for the launcher.

The runtime is what the viewers need beyond a Linux desktop: the viewer
programs, every shared library they (and the Qt plugins they use) load that
is not listed in desktop_libs.txt (ICU's data trimmed, see trimmed_icudata),
the Qt plugins, a qt.conf, and a General MIDI SoundFont. Besides, the build's
C library (with its dynamic loader), C++ runtime and a few more of the
desktop's libraries, which the launcher uses only where the desktop's own are
older or missing (see system_libs.h). Layout, relative to the runtime's
folder:

    bin/<viewer>...  bin/qt.conf  bin/<dynamic loader>  lib/<soname>...
    plugins/<kind>/<plugin>  share/sounds/<sf2 or sf3>/<soundfont>
    sys/libc/<the C library's parts>  sys/<name>/<soname> (see SUBSTITUTES)
    sys/choices (what the launcher compares, see system_parts)

The loader sits beside the viewers: a viewer started through it sees the
loader as its own program (/proc/self/exe), and Qt looks for qt.conf next to
that.

Blob layout (little-endian), read by the launcher (runtime_blob.h):

    magic "TMLNRT01" | u64 archive size | u64 frame size | 32-byte id | frame

The frame is one zstd frame (with its content checksum) of the archive: for
each file  u32 path length | path | u32 mode | u64 size | bytes, ended by a
path length of 0. The id is the SHA-256 of the archive; it names the
runtime's folder in the receiver's cache.

Usage: bundle.py --out BLOB --desktop-libs FILE --plugin-dir DIR
                 --plugin KIND/NAME... --soundfont SF2_OR_SF3 --level N
                 --listing TXT VIEWER...
"""
import argparse
import fnmatch
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "packaging"))
import licences  # noqa: E402

MAGIC = b"TMLNRT01"

# The C library's parts that programs and libraries link against or that it
# loads itself (the name service modules): with the carried C library, all
# of them must come from it, never from the desktop.
LIBC_PARTS = ("libc.so.6", "libm.so.6", "libmvec.so.1", "libpthread.so.0", "libdl.so.2",
              "librt.so.1", "libresolv.so.2", "libutil.so.1", "libanl.so.1", "libnsl.so.1",
              "libBrokenLocale.so.1", "libnss_files.so.2", "libnss_dns.so.2",
              "libnss_compat.so.2", "libnss_hesiod.so.2")
# Other libraries of the desktop that are carried all the same, each in a
# folder of its own, for desktops whose copy is older than the build's or
# missing, with what their age is read from: the highest symbol version of
# a prefix, or (None) the version in the file's name (libfreetype.so.6.18.3).
# The C++ runtime; FreeType, which the carried HarfBuzz needs in version
# 2.11 or later (Debian 11 has 2.10); the X RandR binding, which not every
# desktop has installed although its X server speaks RandR; the Wayland
# client library, whose newer calls the carried SDL and libdecor bind at
# load time (Debian 11 has 1.18), and the libffi it is built on (a newer
# soname than Debian 11's, so missing there).
SUBSTITUTES = (("libstdc++.so.6", "GLIBCXX_"), ("libgcc_s.so.1", "GCC_"),
               ("libfreetype.so.6", None), ("libxcb-randr.so.0", None),
               ("libwayland-client.so.0", None), ("libffi.so.8", None))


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


def interpreter(elf):
    """The dynamic loader that elf names."""
    out = subprocess.run(["readelf", "-l", "-W", elf], capture_output=True, text=True,
                         check=True).stdout
    m = re.search(r"Requesting program interpreter: (\S+)\]", out)
    if not m:
        sys.exit(f"bundle: {elf}: no program interpreter")
    return m.group(1)


def symbol_version(lib, prefix):
    """The highest version PREFIX<numbers> that lib defines, as text."""
    out = subprocess.run(["readelf", "-V", "-W", lib], capture_output=True, text=True,
                         check=True).stdout
    defs = out.split("Version definition section", 1)[1].split("Version needs section")[0]
    found = [tuple(int(n) for n in m.group(1).split("."))
             for m in re.finditer(r"Flags: none .*Name: " + re.escape(prefix) + r"([0-9.]+)$",
                                  defs, re.M)]
    if not found:
        sys.exit(f"bundle: {lib}: no {prefix} versions")
    return ".".join(str(n) for n in max(found))


def file_version(lib, soname):
    """The version in the name of the file that soname links to."""
    real = os.path.basename(os.path.realpath(lib))
    m = re.fullmatch(r"[^/]*?\.so\.([0-9]+(\.[0-9]+)*)", real)
    if not real.startswith(soname + ".") or not m:
        sys.exit(f"bundle: {lib}: no version in the file name {real}")
    return m.group(1)


def system_parts(viewer, libs):
    """The build's C library and the other desktop libraries carried for
    older desktops: [(path in runtime, source)], and the list the launcher
    chooses by, one line each: soname, folder, prefix of the symbol versions
    compared (- for the file name's version), the carried version."""
    loader = interpreter(viewer)
    parts = [("bin/" + os.path.basename(loader), os.path.realpath(loader))]
    libc = libs["libc.so.6"]
    for soname in LIBC_PARTS:
        src = os.path.join(os.path.dirname(os.path.realpath(libc)), soname)
        if os.path.exists(src):
            parts.append(("sys/libc/" + soname, os.path.realpath(src)))
    choices = [f"libc.so.6 sys/libc GLIBC_ {symbol_version(libc, 'GLIBC_')}"]
    for soname, prefix in SUBSTITUTES:
        if soname not in libs:
            continue  # nothing carried loads it
        folder = "sys/" + soname.split(".so")[0]
        parts.append((f"{folder}/{soname}", os.path.realpath(libs[soname])))
        version = (symbol_version(libs[soname], prefix) if prefix
                   else file_version(libs[soname], soname))
        choices.append(f"{soname} {folder} {prefix or '-'} {version}")
    return parts, "".join(c + "\n" for c in choices)


def stripped(path, tmp):
    """A copy of path without symbols or debug information."""
    dst = os.path.join(tmp, os.path.basename(path) + ".stripped")
    subprocess.run(["strip", "--strip-unneeded", "-o", dst, path], check=True)
    return dst


# ICU's data, trimmed to what a viewer can reach: Qt uses ICU for collation,
# case mapping, text codecs and time zones only (ucol, u_strTo*, ucnv, ucal).
# Kept: the converters of single-byte code pages (windows-125x, ISO 8859,
# ...; not the large CJK tables), the German and English locale and
# collation data with the root, the time zone data and ICU's own tables;
# dropped: names of currencies, zones, units, languages and regions in every
# language, number spell-out rules, transliteration and break iteration, and
# what only ICU's other services read: character names (u_charName), the
# spoof checker's confusables, the StringPrep profiles and UTS #46 (IDNA;
# Qt has its own) and the NFKC tables. Made with icupkg (icu-devtools) from
# Debian's library.
ICU_DROPPED_DIRS = ("curr/", "zone/", "unit/", "lang/", "region/", "rbnf/", "translit/",
                    "brkitr/")
ICU_DROPPED_ITEMS = re.compile(r"^(unames\.icu|confusables\w*\.cfu|\w+\.spp|uts46\.nrm|"
                               r"nfkc(_cf)?\.nrm)$")
ICU_KEPT_LOCALES = re.compile(r"^(coll/)?(root|pool|res_index|de(_\w+)?|en|en_US)\.res$")
ICU_LOCALE_RES = re.compile(r"^(coll/)?[a-z]{2,3}(_\w+)?\.res$")
ICU_MAX_CONVERTER = 40000  # bytes: single-byte code pages are smaller


def elf_symbol_bytes(lib, symbol):
    """The bytes of a defined data symbol of a shared library."""
    syms = subprocess.run(["readelf", "--dyn-syms", "-W", lib], capture_output=True,
                          text=True, check=True).stdout
    m = re.search(r"\s([0-9a-f]+)\s+(0x[0-9a-f]+|\d+)\s+OBJECT\s+GLOBAL\s+\w+\s+\d+\s+" +
                  re.escape(symbol) + r"\s*$", syms, re.M)
    if not m:
        sys.exit(f"bundle: {lib}: no {symbol}")
    addr, size = int(m.group(1), 16), int(m.group(2), 0)
    secs = subprocess.run(["readelf", "-S", "-W", lib], capture_output=True, text=True,
                          check=True).stdout
    for line in secs.splitlines():
        f = re.sub(r"^\s*\[\s*\d+\]", "", line).split()
        if len(f) >= 5 and re.fullmatch(r"[0-9a-f]{16}", f[2]):
            start, off, length = int(f[2], 16), int(f[3], 16), int(f[4], 16)
            if f[1] != "NOBITS" and start <= addr and addr + size <= start + length:
                with open(lib, "rb") as fh:
                    fh.seek(off + addr - start)
                    return fh.read(size)
    sys.exit(f"bundle: {lib}: {symbol} in no section")


def trimmed_icudata(lib, soname, tmp):
    version = re.search(r"\.so\.(\d+)", soname).group(1)
    name = f"icudt{version}l"
    work = os.path.join(tmp, "icu")
    os.makedirs(os.path.join(work, "items"))
    dat = os.path.join(work, name + ".dat")
    with open(dat, "wb") as f:
        f.write(elf_symbol_bytes(lib, f"icudt{version}_dat"))
    items = subprocess.run(["icupkg", "-l", dat], capture_output=True, text=True,
                           check=True).stdout.split()
    subprocess.run(["icupkg", "-x", "*", "-d", os.path.join(work, "items"), dat], check=True,
                   capture_output=True)

    def kept(item):
        if item.startswith(ICU_DROPPED_DIRS) or ICU_DROPPED_ITEMS.match(item):
            return False
        if ICU_LOCALE_RES.match(item):
            return bool(ICU_KEPT_LOCALES.match(item))
        if item.endswith(".cnv"):
            return os.path.getsize(os.path.join(work, "items", item)) <= ICU_MAX_CONVERTER
        return True

    removed = {i for i in items if not kept(i)}
    while True:  # items that need a removed one go too
        trial = os.path.join(work, "trial")
        os.makedirs(trial, exist_ok=True)
        shutil.copy(dat, trial)
        with open(os.path.join(work, "remove.txt"), "w") as f:
            f.write("\n".join(sorted(removed)) + "\n")
        r = subprocess.run(["icupkg", "-r", os.path.join(work, "remove.txt"),
                            os.path.join(trial, name + ".dat")], capture_output=True, text=True)
        needing = set(re.findall(r"Item (\S+) depends on missing item", r.stdout + r.stderr))
        if r.returncode == 0 and not needing:
            break
        if not needing - removed:
            sys.exit("bundle: icupkg: " + r.stderr)
        removed |= needing
    asm = os.path.join(work, "icudata.S")
    with open(asm, "w") as f:
        f.write(f"""  .section .rodata
  .globl icudt{version}_dat
  .type icudt{version}_dat, @object
  .balign 16
icudt{version}_dat:
  .incbin "{os.path.join(trial, name + '.dat')}"
  .size icudt{version}_dat, . - icudt{version}_dat
  .section .note.GNU-stack,"",@progbits
""")
    out = os.path.join(work, soname)
    subprocess.run(["cc", "-shared", "-nostdlib", f"-Wl,-soname,{soname}", "-o", out, asm],
                   check=True)
    return out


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
    ap.add_argument("--soundfont-origin", required=True)
    ap.add_argument("--copyright", required=True)
    ap.add_argument("--built-sources", action="append", default=[])
    ap.add_argument("--version", required=True)
    ap.add_argument("--licences-text", required=True)
    ap.add_argument("--licences-cpp", required=True)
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
        origins = []  # (path in runtime, the installed file it was made from)
        for v in a.viewers:
            files.append(("bin/" + os.path.basename(v), 0o700, stripped(v, tmp)))
        for soname in sorted(carried):
            src = carried[soname]
            origins.append(("lib/" + soname, src))
            if soname.startswith("libicudata.so."):
                src = trimmed_icudata(src, soname, tmp)
            files.append(("lib/" + soname, 0o600, src))
        for p, full in zip(a.plugin, plugins):
            files.append(("plugins/" + p, 0o600, full))
        parts, choices = system_parts(a.viewers[0], libs)
        for path, src in parts:
            files.append((path, 0o700 if path.startswith("bin/") else 0o600, src))
        kind = os.path.splitext(a.soundfont)[1][1:]  # sf2 or sf3
        files.append((f"share/sounds/{kind}/" + os.path.basename(a.soundfont), 0o600,
                      os.path.realpath(a.soundfont)))
        origins += [(path, src) for path, _, src in files
                    if path.startswith(("plugins/", "sys/", "bin/ld-"))]
        origins.append((files[-1][0], a.soundfont_origin))
        built, upstream = licences.read_built(a.built_sources)
        told = licences.text(licences.components(origins, built, a.copyright), a.version,
                             upstream)
        with open(a.licences_text, "w", encoding="utf-8") as f:
            f.write(told)
        with open(a.licences_cpp, "w", encoding="utf-8") as f:
            f.write(licences.cpp_source(told))

        archive = bytearray()
        listing = []
        for path, mode, src in files:
            with open(src, "rb") as f:
                data = f.read()
            archive += entry(path, mode, data)
            listing.append((len(data), path))
        qt_conf = b"[Paths]\nPrefix=..\nPlugins=plugins\n"
        archive += entry("bin/qt.conf", 0o600, qt_conf)
        archive += entry("sys/choices", 0o600, choices.encode())
        archive += entry("share/licences.txt", 0o600, told.encode())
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
