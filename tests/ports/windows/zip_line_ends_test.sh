#!/usr/bin/env bash
# Every text of zemk-windows.zip (the README, LICENSES.txt, the licences) has Windows
# line ends, as Notepad wants them: each line ends in CR LF, the last one too, and no
# CR stands alone or doubled.
# Usage: zip_line_ends_test.sh zemk-windows.zip
set -euo pipefail
zip=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && cmake -E tar xf "$zip")
failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
for f in README.txt LICENSES.txt; do [ -s "$work/ZEMK/$f" ] || fail "the zip has no ZEMK/$f"; done
checked=0
while IFS= read -r -d '' text; do
  name=${text#"$work/"}
  checked=$((checked + 1))
  lines=$(tr -cd '\n' <"$text" | wc -c)
  returns=$(tr -cd '\r' <"$text" | wc -c)
  crlf=$(grep -c $'\r$' "$text" || true)
  bare=$((lines - crlf))
  [ "$lines" -gt 0 ] || fail "$name has no line end"
  [ "$bare" = 0 ] || fail "$name: $bare of $lines lines end in a bare LF"
  [ "$returns" = "$crlf" ] || fail "$name: $((returns - crlf)) CR not just before a LF"
  [ "$(tail -c 1 "$text" | od -An -tx1 | tr -d ' ')" = 0a ] || fail "$name: the last line has no line end"
done < <(find "$work" -name '*.txt' -print0)
if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "$checked texts with CR LF line ends"
