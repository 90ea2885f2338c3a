#!/usr/bin/env bash
# Fetches Debian source packages with `apt-get source` into a private apt state, so
# that builds needing a library's source (the Windows and browser builds, or
# AdPlug's Nuked OPL3 built from source on Linux) compile Debian's own tree.
#
# Usage: scripts/fetch-debian-sources.sh [PACKAGE...]     (default: libsdl2 adplug libpng1.6 zlib)
# The folder is $ZEMK_DEBIAN_SOURCES, or build-deps/debian-sources beside build/.
#
# The deb-src entries are made at run time from this machine's own apt configuration
# (its deb822 .sources files and one-line .list files), each deb entry turned into a
# deb-src entry with its options (Signed-By too). apt checks the signed index and the
# checksums of every file it fetches. Each package lands in DIR/PACKAGE/, its unpacked
# tree reached through the link DIR/PACKAGE/tree; a package whose tree is there is
# not fetched again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dest=${ZEMK_DEBIAN_SOURCES:-$root/build-deps/debian-sources}
packages=("$@")
[ ${#packages[@]} -gt 0 ] || packages=(libsdl2 adplug libpng1.6 zlib)
# A package's folder is emptied before its fetch: only a source package's name (lower-case
# letters, digits, "+", "-" and ".", starting with a letter or digit) names one.
for p in "${packages[@]}"; do
  [[ $p =~ ^[a-z0-9][a-z0-9.+-]+$ ]] || { echo "fetch-debian-sources: \"$p\" is not a source package's name" >&2; exit 2; }
done

missing=()
for p in "${packages[@]}"; do
  [ -d "$dest/$p/tree" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

for tool in apt-get dpkg-source; do
  command -v "$tool" >/dev/null || { echo "fetch-debian-sources: $tool is missing (apt-get install dpkg-dev)" >&2; exit 1; }
done

state=$dest/apt
mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$state/sources.list.d" "$state/state"
: >"$state/status"
: >"$state/sources.list"

# deb822 stanzas: every Types line becomes deb-src; the rest (URIs, Suites,
# Components, Signed-By, Enabled, ...) stays as it is.
: >"$state/sources.list.d/system.sources"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  sed -E 's/^Types:.*/Types: deb-src/' "$f" >>"$state/sources.list.d/system.sources"
  printf '\n' >>"$state/sources.list.d/system.sources"
done
# One-line entries: each "deb [options] URI SUITE COMPONENT..." as a deb-src line.
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f" >>"$state/sources.list"
done
if ! grep -q . "$state/sources.list" && ! grep -q '^Types:' "$state/sources.list.d/system.sources"; then
  echo "fetch-debian-sources: this machine's apt configuration has no deb entries" >&2
  exit 1
fi

apt_opts=(
  -o "Dir::State=$state/state"
  -o "Dir::State::Lists=$state/lists"
  -o "Dir::State::status=$state/status"
  -o "Dir::Cache=$state/cache"
  -o "Dir::Etc::SourceList=$state/sources.list"
  -o "Dir::Etc::SourceParts=$state/sources.list.d"
  -o "APT::Get::Only-Source=true"
)
echo "Fetching Debian sources: ${missing[*]} (into $dest)"
apt-get "${apt_opts[@]}" -qq update
for p in "${missing[@]}"; do
  rm -rf "$dest/$p"
  mkdir -p "$dest/$p"
  # Newest version first; a mirror that lacks some version's files gets the next one.
  fetched=
  for v in $(apt-cache "${apt_opts[@]}" showsrc "$p" | sed -n 's/^Version: //p' | sort -u -r -V); do
    if (cd "$dest/$p" && apt-get "${apt_opts[@]}" -q source "$p=$v" >>fetch.log 2>&1); then
      fetched=$v
      break
    fi
    find "$dest/$p" -mindepth 1 -not -name fetch.log -delete
  done
  [ -n "$fetched" ] || {
    cat "$dest/$p/fetch.log" >&2
    echo "fetch-debian-sources: apt-get source $p failed" >&2
    exit 1
  }
  trees=("$dest/$p"/*/)
  [ ${#trees[@]} = 1 ] && [ -d "${trees[0]}" ] || { echo "fetch-debian-sources: no single unpacked tree for $p" >&2; exit 1; }
  # The link comes last: a fetch cut short leaves no tree and is done again.
  ln -sfn "$(basename "${trees[0]}")" "$dest/$p/tree"
  echo "  $p $fetched"
done
