#!/usr/bin/env bash
# Runs two builds of zemk-replay over a table of key scripts and checks that they
# give byte-identical outputs: standard output, exit status, screenshots, state
# dumps, WAV, OPL and tone logs, the files that were there before the run, and the
# error line of a refused run; and that the candidate leaves no file the reference
# does not. The candidate may run through a runner (wine).
# Usage: same_outputs.sh [--runner CMD] [--null NAME] REFERENCE CANDIDATE
#   --null NAME: the candidate's name of the null device (NUL on Windows)
# Prints each case's run time for both programs.
set -euo pipefail
runner=()
candidate_null=
while [ $# -gt 2 ]; do
  case $1 in
    --runner) runner=("$2"); shift 2 ;;
    --null) candidate_null=$2; shift 2 ;;
    *) echo "unknown option $1"; exit 2 ;;
  esac
done
reference=$(realpath "$1")
candidate=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)

common="--state 4000:s.json --wav out.wav --opl-log opl.txt --tone-log tones.txt"
all_outputs="a.png b.png s.json out.wav opl.txt tones.txt"
# name | status | arguments (@NULL: the null device) | the last line of standard output
# | the key script on standard input | shell commands run in the folder before the run
cases=(
  "title|0|--until 6000 --shot 1000:a.png --shot 5500:b.png $common|stopped at 6000||"
  "title-speaker|0|--no-fm --until 6000 --shot 5500:b.png $common|stopped at 6000||"
  "walk|0|--keys walk.keys --clock 12:00:00.00 --until 11000 --shot 10000:a.png $common|stopped at 11000||"
  "explosion|0|--keys explosion.keys --clock 12:00:00.00 --until 15000 --shot 9500:a.png --shot 14000:b.png $common|stopped at 15000||"
  "victory|0|--keys victory.keys --clock 12:00:00.00 --until 20000 --shot 14000:a.png --shot 19000:b.png $common|stopped at 20000||"
  "quit|0|--keys quit.keys --clock 12:00:00.00 --shot 8500:a.png $common|exit 1 at *||"
  # The key script comes on standard input with Windows line ends.
  "stdin-crlf|0|--keys - --clock 12:00:00.00 --until 9000 --shot 8500:a.png $common|stopped at 9000|walk-crlf.keys|"
  # Every output is there before the run and is replaced; a hard link keeps seeing
  # the new contents of its file.
  "replace|0|--keys walk.keys --clock 12:00:00.00 --until 9000 --shot 8500:a.png --shot 8600:b.png $common|stopped at 9000||for f in $all_outputs; do echo old >\$f; done; ln opl.txt opl-link.txt"
  # Outputs thrown away: the run goes on and leaves only the files it was given.
  "null-device|0|--keys walk.keys --clock 12:00:00.00 --until 9000 --shot 8500:a.png --state 4000:@NULL --wav @NULL --opl-log @NULL --tone-log @NULL|stopped at 9000||"
  # Refused before the run, nothing written: the key script under another name, one file twice.
  "key-script|2|--keys walk.keys --until 9000 --shot 8500:a.png --tone-log ./walk.keys|||"
  "key-script-link|2|--keys walk.keys --until 9000 --shot 8500:a.png --opl-log same.keys|||ln walk.keys same.keys"
  "same-file|2|--until 9000 --shot 100:a.png --wav out.wav --state 100:a.png|||echo old >a.png"
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
seconds() { date +%s.%N; }
fail() {
  echo "FAIL $name: $*"
  failures=$((failures + 1))
}

# The null device for a run in DIR: as root a private one in DIR, so that a fault
# would not replace the machine's own; /dev/null, which an ordinary user cannot
# replace, otherwise or where DIR's file system takes no devices.
null_device() {
  if [ "$(id -u)" = 0 ] && mknod -m 666 "$1/null" c 1 3 2>/dev/null; then
    if : 2>/dev/null >"$1/null"; then
      echo "$1/null"
      return
    fi
    rm -f "$1/null"
  fi
  echo /dev/null
}

run() {  # run DIR NULL PROGRAM... ARGS: runs in DIR, leaves stdout, stderr and status there
  local dir=$1 null=$2
  shift 2
  local status=0
  (cd "$dir" && "${@//@NULL/$null}" <"${input:-/dev/null}" >stdout 2>stderr) || status=$?
  echo "$status" >"$dir/status"
}

prepare() {  # prepare DIR: the key scripts and the case's files
  mkdir -p "$1"
  cp "$here"/*.keys "$1/"
  sed 's/$/\r/' "$here/walk.keys" >"$1/walk-crlf.keys"
  (cd "$1" && eval "$setup")
}

for entry in "${cases[@]}"; do
  IFS='|' read -r name status args last input setup <<<"$entry"
  read -r -a arg_list <<<"$args"
  ref=$work/$name/reference
  got=$work/$name/candidate
  prepare "$ref"
  prepare "$got"
  t0=$(seconds)
  run "$ref" "$(null_device "$ref")" "$reference" "${arg_list[@]}"
  t1=$(seconds)
  run "$got" "${candidate_null:-$(null_device "$got")}" "${runner[@]}" "$candidate" "${arg_list[@]}"
  t2=$(seconds)
  awk -v n="$name" -v a="$t0" -v b="$t1" -v c="$t2" 'BEGIN {printf "%-16s reference %6.2f s, candidate %6.2f s\n", n, b - a, c - b}'

  # The reference itself must do what the case is about.
  # shellcheck disable=SC2053  # the expected last line may hold a pattern
  if [ "$(cat "$ref/status")" != "$status" ] || { [ "$status" = 0 ] && [[ "$(tail -1 "$ref/stdout")" != $last ]]; } ||
    { [ "$status" != 0 ] && [ ! -s "$ref/stderr" ]; }; then
    fail "the reference run ended with status $(cat "$ref/status"): $(tail -1 "$ref/stdout") $(cat "$ref/stderr")"
    continue
  fi
  for f in $(cd "$ref" && ls); do
    [ -f "$ref/$f" ] || continue  # the private null device
    [ "$f" = stderr ] && [ "$status" = 0 ] && continue
    if [ ! -f "$got/$f" ]; then
      fail "the candidate wrote no $f"
    elif ! cmp -s "$ref/$f" "$got/$f"; then
      fail "$f differs: $(cmp "$ref/$f" "$got/$f" 2>&1 | head -1)"
    fi
  done
  for f in $(cd "$got" && ls); do
    [ -e "$ref/$f" ] || fail "the candidate left $f"
  done
  if [ "$status" = 0 ] && [ -s "$got/stderr" ]; then
    fail "the candidate wrote to standard error: $(head -3 "$got/stderr")"
  fi
done

if [ "$failures" -gt 0 ]; then
  echo "$failures difference(s)"
  exit 1
fi
echo "same outputs: ${#cases[@]} cases identical"
