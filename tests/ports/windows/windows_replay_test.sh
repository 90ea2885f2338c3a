#!/usr/bin/env bash
# zemk-replay.exe under wine gives byte for byte the outputs of the native zemk-replay
# over the table of key scripts of tests/replay_compare (NUL as the null device), and
# with names beyond ASCII (Japanese and Greek) for the key script, the outputs and
# their folder; refuses what only Windows holds to be one file (names in another
# letter case, a trailing dot) and names such names in its messages as given; and
# Ctrl+C while it writes leaves the old file and no temporary one.
# Usage: windows_replay_test.sh NATIVE_REPLAY REPLAY.exe
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
native=$(realpath "$1")
replay=$(realpath "$2")
# shellcheck source-path=SCRIPTDIR source=wine_session.sh
. "$here/wine_session.sh"
wine_session
failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
"$here/../../replay_compare/same_outputs.sh" --runner wine --null NUL "$native" "$replay" || fail "outputs differ"

# Names beyond ASCII: a key script in Japanese, outputs in Greek and Japanese in a
# folder in Greek, written anew and then replaced: the same files under the same names
# as the native program writes, and no temporary file left.
wide_args=(--keys 日本.keys --clock 12:00:00.00 --until 9000 --shot 8500:Ελληνικά/Ωmega.png
  --state 4000:Ελληνικά/状態.json --wav Ελληνικά/音.wav --tone-log Ελληνικά/τόνοι.txt)
for side in reference candidate; do
  mkdir -p "$work/wide/$side/Ελληνικά"
  cp "$here/../../replay_compare/walk.keys" "$work/wide/$side/日本.keys"
done
for pass in new replaced; do
  if [ "$pass" = replaced ]; then
    for f in "$work"/wide/*/Ελληνικά/*; do echo old >"$f"; done
  fi
  (cd "$work/wide/reference" && "$native" "${wide_args[@]}" >stdout 2>stderr) || fail "native, names beyond ASCII"
  status=0
  (cd "$work/wide/candidate" && wine "$replay" "${wide_args[@]}" >stdout 2>stderr) || status=$?
  [ "$status" = 0 ] || fail "names beyond ASCII ($pass): status $status: $(cat "$work/wide/candidate/stderr")"
  diff -r "$work/wide/reference" "$work/wide/candidate" >/dev/null ||
    fail "names beyond ASCII ($pass): $(diff -rq "$work/wide/reference" "$work/wide/candidate" | head -3)"
done

# arguments | the error line; nothing is written
refused=(
  "--shot 100:a.png --state 100:A.PNG|zemk-replay: --state \"100:A.PNG\" would write the same file as --shot \"100:a.png\""
  "--shot 100:a.png --tone-log a.png.|zemk-replay: --tone-log \"a.png.\" would write the same file as --shot \"100:a.png\""
  "--keys k.keys --wav K.KEYS|zemk-replay: --wav \"K.KEYS\" would overwrite the key script \"k.keys\""
  "--keys k.keys --opl-log sub\\..\\k.keys|zemk-replay: --opl-log \"sub\\\\..\\\\k.keys\" would overwrite the key script \"k.keys\""
  # Names beyond ASCII, as given: one in another letter case, a missing key script.
  "--shot 100:ωmega.png --state 100:ΩMEGA.PNG|zemk-replay: --state \"100:ΩMEGA.PNG\" would write the same file as --shot \"100:ωmega.png\""
  "--keys 日本.keys --wav 日本.KEYS|zemk-replay: --wav \"日本.KEYS\" would overwrite the key script \"日本.keys\""
  "--keys 無い.keys --shot 100:a.png|zemk-replay: cannot read the key script \"無い.keys\": No such file or directory"
  # The Windows build writes no video.
  "--video a.mp4|zemk-replay: --video is not in this build of zemk-replay"
)
for entry in "${refused[@]}"; do
  IFS='|' read -r args line <<<"$entry"
  read -r -a arg_list <<<"$args"
  dir=$(mktemp -d "$work/refused-XXXXXX")
  echo "100 tap A" >"$dir/k.keys"
  echo "100 tap A" >"$dir/日本.keys"
  mkdir "$dir/sub"
  before=$(cd "$dir" && echo *)
  status=0
  (cd "$dir" && wine "$replay" --until 200 "${arg_list[@]}" >stdout 2>stderr) || status=$?
  rm "$dir/stdout"
  [ "$status" = 2 ] || fail "$args: status $status"
  [ "$(cat "$dir/stderr")" = "$line" ] || fail "$args: $(cat "$dir/stderr")"
  rm "$dir/stderr"
  [ "$(cd "$dir" && echo *)" = "$before" ] || fail "$args: left $(cd "$dir" && echo *)"
  for f in k.keys 日本.keys; do [ "$(cat "$dir/$f")" = "100 tap A" ] || fail "$args: the key script $f changed"; done
done

# Ten minutes of sound take seconds to render into the WAV's temporary file; Ctrl+C
# (SIGINT, which wine hands to the console's handlers) comes while it is written.
# Windows ends a program on Ctrl+C with STATUS_CONTROL_C_EXIT, whose low byte wine passes on.
interrupted=
for attempt in 1 2 3; do
  dir=$(mktemp -d "$work/interrupt-XXXXXX")
  echo old >"$dir/run.wav"
  (cd "$dir" && exec wine "$replay" --until 600000 --wav run.wav >/dev/null 2>&1) &
  pid=$!
  seen=
  for _ in $(seq 400); do
    for f in "$dir"/zemk-replay-*.tmp; do [ -s "$f" ] && seen=$f; done
    [ -n "$seen" ] && break
    sleep 0.05
  done
  [ -n "$seen" ] || { fail "no temporary file appeared"; kill "$pid"; break; }
  kill -INT "$pid"
  status=0
  wait "$pid" || status=$?
  # The write was done before the signal came: again.
  [ "$status" = 0 ] && [ "$(head -c 4 "$dir/run.wav")" = RIFF ] && continue
  interrupted=1
  [ "$status" = 58 ] || fail "interrupted: status $status"
  [ "$(cat "$dir/run.wav")" = old ] || fail "interrupted: run.wav was changed"
  [ "$(cd "$dir" && echo *)" = run.wav ] || fail "interrupted: left $(cd "$dir" && echo *)"
  break
done
[ -n "$interrupted" ] || fail "every write ended before its Ctrl+C"

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "refused: ${#refused[@]} cases; Ctrl+C while writing leaves the old file"
