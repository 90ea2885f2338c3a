#!/usr/bin/env bash
# The golden net: every key script of this folder runs through zemk-replay, and the
# SHA-256 of each of its outputs (the screenshots, the state dumps, the WAV, the OPL
# and tone logs, standard output) is compared with hashes.sha256. A change that moves
# any pixel, sample, register write or line shows here, wherever no test probes.
#
#   tests/golden/golden.sh check  [ZEMK_REPLAY [OUT_DIR]]   fails when an output moved
#   tests/golden/golden.sh update [ZEMK_REPLAY [OUT_DIR]]   writes the new hashes
#
# Both print the outputs that moved, appeared or went. ZEMK_REPLAY defaults to
# build/zemk-replay. The outputs are kept in OUT_DIR when one is given (to look at
# what moved), otherwise in a temporary folder that is removed. OUT_DIR is emptied
# first, so it must be new, empty or one this script made (it holds the marker file
# .golden-outputs); anything else is refused with exit code 2 and left as it is.
#
# A key script says how it is run in three comment lines (zemk-replay ignores them):
#   # replay: ARGS      further zemk-replay arguments (--clock, --until, --no-fm)
#   # shots: MS...      times of the --shot screenshots, NAME/shot-MS.png
#   # states: MS...     times of the --state dumps, NAME/state-MS.json
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd -P)
root=$(cd "$here/../.." && pwd -P)
marker=.golden-outputs
mode=${1:-}
replay=${2:-$here/../../build/zemk-replay}
hashes=$here/hashes.sha256
if [ "$mode" != check ] && [ "$mode" != update ]; then
  echo "usage: $0 check|update [ZEMK_REPLAY [OUT_DIR]]" >&2
  exit 2
fi
if [ ! -x "$replay" ]; then
  echo "golden.sh: no zemk-replay at $replay" >&2
  exit 2
fi

refuse() {
  echo "golden.sh: will not empty OUT_DIR \"$out\": $1" >&2
  exit 2
}
# Whether folder $1 holds only what golden.sh wrote there: its marker, or (from before
# the marker) exactly the files its hashes.sha256 lists.
made_here() {
  [ -f "$1/$marker" ] && return 0
  [ -f "$1/hashes.sha256" ] || return 1
  cmp -s <(cd "$1" && find . -type f ! -name hashes.sha256 | sed 's|^\./||' | LC_ALL=C sort) \
    <(awk '{print $2}' "$1/hashes.sha256" | LC_ALL=C sort)
}
if [ $# -ge 3 ]; then
  out=$3
  [ -n "$out" ] || refuse "an empty name"
  case $(realpath -m -- "$out") in
    / | "$root" | "$here") refuse "the root folder, the repository or the key scripts' folder" ;;
  esac
  if [ -L "$out" ] || { [ -e "$out" ] && [ ! -d "$out" ]; }; then refuse "not a folder"; fi
  if [ -d "$out" ] && [ -n "$(ls -A -- "$out")" ]; then
    made_here "$out" || refuse "it holds files golden.sh did not write (no $marker)"
    rm -rf -- "$out"
  fi
  mkdir -p -- "$out"
  : >"$out/$marker"
  kept=yes
else
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
fi

# The value of a "# KEY:" comment line of a key script.
header() { sed -n "s/^# $2: *//p" "$1"; }

for script in "$here"/*.keys; do
  name=$(basename "$script" .keys)
  dir=$out/$name
  mkdir -p "$dir"
  read -r -a args <<<"$(header "$script" replay)"
  for ms in $(header "$script" shots); do args+=(--shot "$ms:$dir/shot-$ms.png"); done
  for ms in $(header "$script" states); do args+=(--state "$ms:$dir/state-$ms.json"); done
  args+=(--wav "$dir/sound.wav" --opl-log "$dir/opl.log" --tone-log "$dir/tone.log")
  if ! "$replay" --keys "$script" "${args[@]}" >"$dir/stdout.txt" 2>"$dir/stderr.txt"; then
    echo "golden.sh: zemk-replay failed on $name.keys:" >&2
    cat "$dir/stderr.txt" >&2
    exit 1
  fi
  rm "$dir/stderr.txt"
done

(cd "$out" && find . -type f ! -name hashes.sha256 ! -name "$marker" | sed 's|^\./||' | LC_ALL=C sort | xargs sha256sum) >"$out/hashes.sha256"

# Name, old hash, new hash; "-" where an output is missing on one side.
moved=$(LC_ALL=C join -a 1 -a 2 -e - -o 0,1.2,2.2 \
  <(awk '{print $2, $1}' "$hashes" 2>/dev/null | LC_ALL=C sort) \
  <(awk '{print $2, $1}' "$out/hashes.sha256" | LC_ALL=C sort) |
  awk '$2 != $3 { print ($2 == "-" ? "new   " : $3 == "-" ? "gone  " : "moved ") $1 }')

if [ -n "$moved" ]; then
  echo "$moved"
  echo "$(echo "$moved" | wc -l) of $(wc -l <"$out/hashes.sha256") golden outputs differ from tests/golden/hashes.sha256"
else
  echo "all $(wc -l <"$out/hashes.sha256") golden outputs as before"
fi
[ -n "${kept:-}" ] && echo "outputs in $out"

if [ "$mode" = update ]; then
  cp "$out/hashes.sha256" "$hashes"
  [ -n "$moved" ] && echo "tests/golden/hashes.sha256 updated"
  exit 0
fi
[ -z "$moved" ]
