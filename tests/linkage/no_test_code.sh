#!/usr/bin/env bash
# No program carries test code: none of the symbols the test-support libraries define
# is defined in a program.
#   no_test_code.sh NM LIBRARY... -- PROGRAM...
# Skipped (77) for a program without a symbol table.
set -euo pipefail
nm=$1
shift
libraries=()
while [ "$1" != -- ]; do
  libraries+=("$1")
  shift
done
shift

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The names (demangled) of the strong global symbols the libraries define.
"$nm" -C --defined-only -g "${libraries[@]}" | sed -nE 's/^[0-9a-f]+ [TDBR] //p' | LC_ALL=C sort -u >"$work/support"
if [ ! -s "$work/support" ]; then
  echo "no_test_code.sh: no symbols in ${libraries[*]}" >&2
  exit 1
fi

status=0
for program in "$@"; do
  if ! "$nm" -C --defined-only "$program" 2>/dev/null | sed -nE 's/^[0-9a-f]+ [A-Za-z] //p' |
      LC_ALL=C sort -u >"$work/program" || [ ! -s "$work/program" ]; then
    echo "no_test_code.sh: $program has no symbol table; not checked" >&2
    exit 77
  fi
  if LC_ALL=C comm -12 "$work/support" "$work/program" >"$work/both" && [ -s "$work/both" ]; then
    echo "$program carries test code:"
    sed 's/^/  /' "$work/both"
    status=1
  fi
done
[ "$status" = 0 ] && echo "$# programs, none carries one of the $(wc -l <"$work/support") test-support symbols"
exit "$status"
