#!/usr/bin/env bash
# Fetches Debian's source package PACKAGE in VERSION and unpacks it (with
# Debian's patches applied) into DEST. The package comes through apt from the
# archives this machine's apt already uses: their entries for this release
# are written as deb-src lines into a source list of our own under WORK,
# with its own package lists, so the machine's apt configuration stays as
# it is. The fetched files are kept in WORK/archives: a package is fetched
# once per WORK, and the lists are brought up to date once per WORK.
# Without DEST the package's files are only fetched; their paths are printed.
# Usage: debian_source.sh WORK PACKAGE VERSION [DEST]
set -euo pipefail
work=$1 package=$2 version=$3 dest=${4:-}
mkdir -p "$work/etc" "$work/lists/partial" "$work/cache/archives/partial" "$work/archives"
work=$(cd "$work" && pwd)
apt_opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/etc"
          -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache" -o Debug::NoLocking=1
          -o APT::Sandbox::User="$(id -un)")

exec 9>"$work/lock"
flock 9
if [ ! -e "$work/lists.done" ]; then
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$codename" ] || { echo "debian_source: no release codename in /etc/os-release" >&2; exit 1; }
  python3 - "$codename" "$work/etc/debian-src.sources" <<'PY'
import glob, os, sys
codename, out = sys.argv[1], sys.argv[2]
def ours(suite):
    return suite == codename or suite.startswith(codename + "-")
stanzas = []
files = ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list"))
for path in filter(os.path.exists, files):
    for line in open(path, encoding="utf-8"):
        words = line.split("#", 1)[0].split()
        if not words or words[0] != "deb":
            continue
        opts = {}
        if words[1].startswith("["):
            end = next(i for i, w in enumerate(words) if w.endswith("]"))
            for o in " ".join(words[1:end + 1]).strip("[]").split():
                k, _, v = o.partition("=")
                opts[k] = v
            words = words[:1] + words[end + 1:]
        uri, suite, comps = words[1], words[2], words[3:]
        if ours(suite):
            s = {"Types": "deb-src", "URIs": uri, "Suites": suite, "Components": " ".join(comps)}
            if "signed-by" in opts:
                s["Signed-By"] = opts["signed-by"]
            stanzas.append(s)
for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
    for block in open(path, encoding="utf-8").read().split("\n\n"):
        fields, key = {}, None
        for line in block.splitlines():
            if line.startswith("#"):
                continue
            if line[:1] in " \t" and key:
                fields[key] += "\n" + line
            elif ":" in line:
                key, _, value = line.partition(":")
                fields[key.strip()] = value.strip()
        if "deb" not in fields.get("Types", "").split() or fields.get("Enabled", "yes") == "no":
            continue
        suites = [s for s in fields.get("Suites", "").split() if ours(s)]
        if suites:
            fields.update({"Types": "deb-src", "Suites": " ".join(suites)})
            stanzas.append(fields)
if not stanzas:
    sys.exit(f"debian_source: no apt source of {codename} configured on this machine")
with open(out, "w", encoding="utf-8") as f:
    f.write("\n\n".join("\n".join(f"{k}: {v}" for k, v in s.items()) for s in stanzas) + "\n")
PY
  apt-get "${apt_opts[@]}" -qq update
  touch "$work/lists.done"
fi

dsc=$work/archives/${package}_${version#*:}.dsc
# The .dsc and the files it lists; true when all of them are here.
# The package's files; an upstream signature (.asc) only where the archive
# had it: some mirrors lack it, and unpacking and building need none.
parts() {
  echo "$dsc"
  local f
  for f in $(sed -n '/^Files:/,/^[^ ]/s/^ [0-9a-f]\{32\} [0-9]* //p' "$dsc"); do
    case $f in *.asc) [ -e "$work/archives/$f" ] || continue ;; esac
    echo "$work/archives/$f"
  done
}
complete() {
  [ -e "$dsc" ] || return 1
  local f
  for f in $(parts); do [ -e "$f" ] || return 1; done
}
if ! complete; then
  # apt fails when any file is missing: what counts is what arrived.
  (cd "$work/archives" && apt-get "${apt_opts[@]}" -qq source --download-only "$package=$version" >/dev/null) || true
  complete || { echo "debian_source: $package $version: not all files fetched" >&2; exit 1; }
fi
flock -u 9
if [ -z "$dest" ]; then
  parts
  exit 0
fi

# apt checked the files against the archive's signed index when it fetched
# them; the maintainer's signature is not checked again here.
mkdir -p "$(dirname "$dest")"
rm -rf "$dest.new"
dpkg-source --no-check --no-copy -x "$dsc" "$dest.new" >/dev/null
rm -rf "$dest"
mv "$dest.new" "$dest"
