#!/usr/bin/env bash
# Runs two builds of zemk-replay over a table of key scripts and checks that they
# give byte-identical outputs: standard output, exit status, screenshots, state
# dumps, WAV, OPL and tone logs. The candidate may run through a runner (wine).
# Usage: same_outputs.sh [--runner CMD] REFERENCE CANDIDATE
# Prints each case's run time for both programs.
set -euo pipefail
runner=()
if [ "${1:-}" = --runner ]; then
  runner=("$2")
  shift 2
fi
reference=$(realpath "$1")
candidate=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)

# name | arguments (outputs common to all cases are added) | the last line of standard
# output | the key script on standard input
cases=(
  "title|--until 6000 --shot 1000:a.png --shot 5500:b.png|stopped at 6000|"
  "title-speaker|--no-fm --until 6000 --shot 5500:b.png|stopped at 6000|"
  "walk|--keys walk.keys --clock 12:00:00.00 --until 11000 --shot 10000:a.png|stopped at 11000|"
  "explosion|--keys explosion.keys --clock 12:00:00.00 --until 15000 --shot 9500:a.png --shot 14000:b.png|stopped at 15000|"
  "victory|--keys victory.keys --clock 12:00:00.00 --until 20000 --shot 14000:a.png --shot 19000:b.png|stopped at 20000|"
  "quit|--keys quit.keys --clock 12:00:00.00 --shot 8500:a.png|exit 1 at *|"
  # The key script comes on standard input with Windows line ends.
  "stdin-crlf|--keys - --clock 12:00:00.00 --until 9000 --shot 8500:a.png|stopped at 9000|walk-crlf.keys"
)
outputs=(--state 4000:s.json --wav out.wav --opl-log opl.txt --tone-log tones.txt)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
seconds() { date +%s.%N; }

run() {  # run DIR PROGRAM... ARGS: runs in DIR, leaves stdout, stderr and status there
  local dir=$1
  shift
  mkdir -p "$dir"
  cp "$here"/*.keys "$dir/"
  sed 's/$/\r/' "$here/walk.keys" >"$dir/walk-crlf.keys"
  local status=0
  (cd "$dir" && "$@" <"${input:-/dev/null}" >stdout 2>stderr) || status=$?
  echo "$status" >"$dir/status"
}

for entry in "${cases[@]}"; do
  IFS='|' read -r name args last input <<<"$entry"
  read -r -a arg_list <<<"$args"
  t0=$(seconds)
  run "$work/$name/reference" "$reference" "${arg_list[@]}" "${outputs[@]}"
  t1=$(seconds)
  run "$work/$name/candidate" "${runner[@]}" "$candidate" "${arg_list[@]}" "${outputs[@]}"
  t2=$(seconds)
  awk -v n="$name" -v a="$t0" -v b="$t1" -v c="$t2" 'BEGIN {printf "%-14s reference %6.2f s, candidate %6.2f s\n", n, b - a, c - b}'

  ref=$work/$name/reference
  got=$work/$name/candidate
  # shellcheck disable=SC2053  # the expected last line may hold a pattern
  if [ "$(cat "$ref/status")" != 0 ] || [[ "$(tail -1 "$ref/stdout")" != $last ]]; then
    echo "FAIL $name: the reference run ended with status $(cat "$ref/status"): $(tail -1 "$ref/stdout") $(cat "$ref/stderr")"
    failures=$((failures + 1))
    continue
  fi
  for f in $(cd "$ref" && ls); do
    case $f in stderr | *.keys) continue ;; esac
    if [ ! -f "$got/$f" ]; then
      echo "FAIL $name: the candidate wrote no $f"
      failures=$((failures + 1))
    elif ! cmp -s "$ref/$f" "$got/$f"; then
      echo "FAIL $name: $f differs: $(cmp "$ref/$f" "$got/$f" 2>&1 | head -1)"
      failures=$((failures + 1))
    fi
  done
  if [ -s "$got/stderr" ]; then
    echo "FAIL $name: the candidate wrote to standard error: $(head -3 "$got/stderr")"
    failures=$((failures + 1))
  fi
done

if [ "$failures" -gt 0 ]; then
  echo "$failures difference(s)"
  exit 1
fi
echo "same outputs: ${#cases[@]} cases identical"
