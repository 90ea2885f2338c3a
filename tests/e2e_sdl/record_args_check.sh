#!/usr/bin/env bash
# ZEMK's --play and --record refuse what they cannot use before any window opens:
# a bad recording gets one line naming the file, the line and the fault, a recording
# that would overwrite the one played (the same name, a link, another path to it) is
# refused and the input left as it was, and so is an unknown argument; all exit 2.
# Usage: record_args_check.sh ZEMK
set -u
zemk=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# Runs ZEMK with the arguments after the expected message; wants exactly that one line and exit 2.
expect() {
  local want=$1
  shift
  SDL_VIDEODRIVER=dummy timeout 10 "$zemk" "$@" >"$tmp/out" 2>"$tmp/err"
  local code=$?
  [ "$code" = 2 ] || fail "ZEMK $*: exit $code, not 2"
  [ "$(wc -l <"$tmp/err")" = 1 ] || fail "ZEMK $*: not one line: $(cat "$tmp/err")"
  grep -qF -- "$want" "$tmp/err" || fail "ZEMK $*: \"$(cat "$tmp/err")\" does not say \"$want\""
}

printf 'recording 1\nclock 12:00:00.00\n100 down Enter\n200 up Enter\n300 end\n' >"$tmp/good.rec"
cp "$tmp/good.rec" "$tmp/good.orig"
ln -s good.rec "$tmp/link.rec"
mkdir "$tmp/sub"

# file contents | the message's end
bad_files=(
  "100 down Enter\n50 up Enter\n|bad.rec:2: time 50 comes before the previous event at 100"
  "recording 1\n100 down Nokey\n|bad.rec:2: unknown key \"Nokey\""
  "100 repeat Enter\n|bad.rec:1: \"repeat\" is for recordings"
  "recording 1\nclock 25:00:00.00\n|bad.rec:2: expected \"clock HH:MM:SS.CC\""
  "# fine\n\n100 press A\n|bad.rec:3: unknown action \"press\""
)
for entry in "${bad_files[@]}"; do
  printf "${entry%%|*}" >"$tmp/bad.rec"
  expect "ZEMK: $tmp/${entry#*|}" --play "$tmp/bad.rec"
done
expect "ZEMK: $tmp/none.rec: cannot be read" --play "$tmp/none.rec"

for same in "$tmp/good.rec" "$tmp/link.rec" "$tmp/sub/../good.rec"; do
  expect "a recording never overwrites its input" --play "$tmp/good.rec" --record "$same"
done
cmp -s "$tmp/good.rec" "$tmp/good.orig" || fail "the recording played was changed"
expect "ZEMK: $tmp/nodir/x.rec: no file can be made beside it" --record "$tmp/nodir/x.rec"
expect "unknown argument \"--fast\"" --fast
expect "--record wants a file name" --record
expect "--play given twice" --play "$tmp/good.rec" --play "$tmp/good.rec"

[ "$failures" -eq 0 ] || exit 1
echo "bad recordings and overwriting recordings are refused with one line and exit 2"
