#!/usr/bin/env python3
"""What a portable file carries, with versions, licences and sources.

Each file of the runtime belongs to a component: a Debian source package of
a version, found from the Debian package that installed the file (or, for
the libraries built in this tree, from the sources list that the build
writes beside them, where a line marked "upstream" names a project's own
release instead of a Debian source package). Its licence is the one the copyright file gives the
file's runtime path. The launcher's own static parts (C library, C++
runtime, Zstandard) are named likewise from their development packages.

portable/bundle.py writes the list into the runtime (share/licences.txt)
and into a source of the launcher, which prints it for --licences.
"""
import fnmatch
import os
import subprocess
import sys

# The launcher is statically linked with these, named by their -dev packages
# (static/<name> in the copyright file).
STATIC_PARTS = (("static/libc6", "libc6-dev"), ("static/libstdc++", "libstdc++-12-dev"),
                ("static/libzstd", "libzstd-dev"))


def stanzas(path):
    """[(patterns, licence)] of the copyright file's Files stanzas, in order."""
    out = []
    with open(path, encoding="utf-8") as f:
        for block in f.read().split("\n\n"):
            fields, key = {}, None
            for line in block.splitlines():
                if line[:1] in " \t" and key:
                    fields[key] += " " + line.strip()
                elif ":" in line:
                    key, _, value = line.partition(":")
                    fields[key] = value.strip()
            if "Files" in fields:
                out.append((fields["Files"].split(), fields.get("License", "").split("\n")[0]))
    return out


def licence_of(path, copyright_stanzas):
    """The licence that the copyright file gives path (runtime/... or
    static/...): the last matching stanza counts, as in Debian's format."""
    found = None
    for patterns, licence in copyright_stanzas:
        if any(fnmatch.fnmatchcase(path, p) for p in patterns):
            found = licence
    return found


def dpkg_source(binary_package):
    out = subprocess.run(["dpkg-query", "-W", "-f=${source:Package} ${source:Version}",
                          binary_package], capture_output=True, text=True, check=True).stdout
    return tuple(out.split())


def owners(paths):
    """Debian binary package of each system path (None when none owns it)."""
    found = {}
    for path in paths:
        tries = [path, os.path.realpath(path)]
        tries += [t[4:] if t.startswith("/usr/") else "/usr" + t for t in list(tries)]
        for t in tries:
            r = subprocess.run(["dpkg", "-S", t], capture_output=True, text=True)
            if r.returncode == 0:
                found[path] = r.stdout.split(":", 1)[0].split(",")[0].strip()
                break
        else:
            found[path] = None
    return found


def components(files, built, copyright_path):
    """{(source, version, licence): [runtime paths]} for files, a list of
    (runtime path, source file); built maps a file name to (source, version)
    for the libraries built in this tree."""
    rules = stanzas(copyright_path)
    system = [src for path, src in files if os.path.basename(src) not in built
              and not path.startswith("bin/tormelin-")]
    pkg = owners(system)
    sources = {}
    groups = {}
    for path, src in files:
        if path.startswith("bin/tormelin-"):
            continue  # Tormelin's own, named apart
        name = os.path.basename(src)
        if name in built:
            source = built[name]
        else:
            if pkg.get(src) is None:
                sys.exit(f"licences: no Debian package owns {src}")
            source = sources.setdefault(pkg[src], dpkg_source(pkg[src]))
        licence = licence_of("runtime/" + path, rules)
        if not licence:
            sys.exit(f"licences: no licence in the copyright file for runtime/{path}")
        groups.setdefault((*source, licence), []).append(path)
    for path, dev in STATIC_PARTS:
        groups.setdefault((*dpkg_source(dev), licence_of(path, rules)), []).append(
            "(" + path.split("/")[1] + " im Startprogramm)")
    return groups


def read_built(paths):
    """{file name: (source, version)} and [(source, version)] of those that
    are upstream releases, from the sources lists the build writes."""
    built, upstream = {}, []
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for line in f:
                if line.strip() and not line.startswith("#"):
                    name, source, version, *kind = line.split()
                    built[name] = (source, version)
                    if kind == ["upstream"]:
                        upstream.append((source, version))
    return built, upstream


def text(groups, version, upstream=()):
    lines = [f"Tormelin {version}: MIT-Lizenz (Expat), Copyright die Tormelin-Entwickler.",
             f"Quelltext: tormelin-{version}-sources.tar.xz (mit den Quellen",
             "aller LGPL/GPL-Teile, die diese Datei enthält).",
             "",
             "Enthalten (Quellpaket Version: Lizenz; Dateien):"]
    for (source, ver, licence), paths in sorted(groups.items()):
        lines.append(f"  {source} {ver}: {licence}")
        lines.append("    " + " ".join(sorted(os.path.basename(p) if "/" in p else p
                                              for p in paths)))
    lines += ["", "Quellen: Debians Quellpakete gleichen Namens und gleicher Version",
              "(apt-get source PAKET=VERSION)"]
    for source, ver in sorted(set(upstream)):
        lines[-1] += ","
        lines.append(f"{source} {ver} als unveränderte Veröffentlichung des Projekts")
        lines.append(f"({source}-{ver}.tar.gz im Quelltextarchiv)")
    lines[-1] += "; die vollen Lizenztexte stehen in"
    lines.append("/usr/share/doc/tormelin/copyright des Debian-Pakets.")
    return "\n".join(lines) + "\n"


def cpp_source(text_):
    """A C++ source defining kLicences as the text."""
    delim = "tmlic"
    assert ")" + delim not in text_
    return ("// Written by the build (packaging/licences.py).\n"
            "namespace portable {\n"
            f"extern const char kLicences[] = R\"{delim}({text_}){delim}\";\n"
            "}\n")
