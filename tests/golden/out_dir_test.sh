#!/usr/bin/env bash
# golden.sh empties its OUT_DIR before a run, so it takes only a folder that is new,
# empty or one it made (also one an older golden.sh left, without the marker), and
# refuses, with exit code 2 and touching nothing, an empty name, the root folder, the
# repository, the key scripts' folder, a file, a symbolic link and a folder holding
# other files. It runs a copy of golden.sh with only the title's key script in a
# scratch repository, so that a broken guard can harm nothing but that copy.
#   out_dir_test.sh ZEMK_REPLAY
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
replay=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
repo=$work/repo
mkdir -p "$repo/tests/golden"
cp "$here/golden.sh" "$here/title.keys" "$repo/tests/golden/"
grep ' title/' "$here/hashes.sha256" >"$repo/tests/golden/hashes.sha256"
echo "a file of the repository" >"$repo/README.md"
golden=$repo/tests/golden/golden.sh

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# Every name, kind, size and time of change under the scratch folder.
snapshot() { find "$work" -printf '%P %y %s %T@\n' | LC_ALL=C sort; }

mkdir "$work/notes" "$work/empty" "$work/extra"
echo "not an output" >"$work/notes/notes.txt"
echo "a file" >"$work/file.txt"
ln -s notes "$work/link"
# Looks like an older golden.sh's folder but holds a file its hashes do not list.
mkdir "$work/extra/title"
echo x >"$work/extra/title/stdout.txt"
(cd "$work/extra" && sha256sum title/stdout.txt >hashes.sha256)
echo "not an output" >"$work/extra/mine.txt"

for target in "" / "$repo" "$repo/tests/.." "$repo/tests/golden" "$work/notes" "$work/file.txt" \
  "$work/link" "$work/extra"; do
  before=$(snapshot)
  status=0
  message=$("$golden" check "$replay" "$target" 2>&1) || status=$?
  [ "$status" = 2 ] || fail "OUT_DIR \"$target\": exit code $status, not 2: $message"
  [[ $message == *"will not empty OUT_DIR"* ]] || fail "OUT_DIR \"$target\": no refusal: $message"
  [ "$(snapshot)" = "$before" ] || fail "OUT_DIR \"$target\": the refusal changed files"
done

# A run into OUT_DIR checks the title's outputs and leaves them there with the marker.
accepts() {  # accepts OUT_DIR WHAT
  local message status=0
  message=$("$golden" check "$replay" "$1" 2>&1) || status=$?
  [ "$status" = 0 ] || { fail "$2: exit code $status: $message"; return; }
  [ -f "$1/.golden-outputs" ] || fail "$2: no marker in $1"
  [ -s "$1/title/shot-120.png" ] || fail "$2: no title/shot-120.png in $1"
}
accepts "$work/new/deeper" "a new folder"
echo stray >"$work/new/deeper/title/stray.png"
accepts "$work/new/deeper" "its own folder again"
[ ! -e "$work/new/deeper/title/stray.png" ] || fail "a second run kept a file of the first folder"
accepts "$work/empty" "an empty folder"
cp -r "$work/new/deeper" "$work/older"
rm "$work/older/.golden-outputs"
accepts "$work/older" "a folder an older golden.sh left"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "golden.sh refuses every OUT_DIR it did not make and reuses its own"
