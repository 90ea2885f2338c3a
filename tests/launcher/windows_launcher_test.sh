#!/usr/bin/env bash
# ZEMKLAUNCH.exe under wine: with a stand-in ZEMK.exe in the current directory it is
# started once with no arguments, also in a folder named in Japanese and Greek; without
# one nothing starts; both end with exit code 0.
# Usage: windows_launcher_test.sh LAUNCHER.exe
set -euo pipefail
launcher=$1
if ! command -v wine >/dev/null || ! command -v x86_64-w64-mingw32-gcc >/dev/null; then
  echo "wine or mingw-w64 missing: skipped"; exit 77
fi

work=$(mktemp -d /tmp/zemk-wine-XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=C.UTF-8  # wine turns file names to and from the locale's character set
cleanup() { wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"; }
trap cleanup EXIT

# The stand-in game writes its argument count into started.txt beside it.
cat > "$work/standin.c" <<'C'
#include <stdio.h>
int main(int argc, char **argv) {
  (void)argv;
  FILE *f = fopen("started.txt", "a");
  if (f) { fprintf(f, "%d\n", argc - 1); fclose(f); }
  return 0;
}
C
x86_64-w64-mingw32-gcc -static -o "$work/ZEMK.exe" "$work/standin.c"

run_launcher() {  # run in directory $1, from a copy there; prints the launcher's exit code
  local dir=$1 code=0
  # Windows looks for a program in the launcher's own folder before the current one, so
  # the launcher sits beside the stand-in, as it sits beside ZEMK.exe when installed.
  cp "$launcher" "$dir/ZEMKLAUNCH.exe"
  (cd "$dir" && run_wine wine ZEMKLAUNCH.exe 2>/dev/null) || code=$?
  wineserver -w
  echo "$code"
}
run_wine() {
  if [ -n "${DISPLAY:-}" ] || ! command -v xvfb-run >/dev/null; then "$@"; else xvfb-run -a "$@"; fi
}

run_wine wineboot -i >/dev/null 2>&1 || true
wineserver -w

for with in "$work/with" "$work/ゲーム Ωmega"; do
  mkdir -p "$with"
  cp "$work/ZEMK.exe" "$with/"
  code=$(run_launcher "$with")
  [ "$code" = 0 ] || { echo "FAIL: launcher exit code $code with the game in $with"; exit 1; }
  [ -f "$with/started.txt" ] || { echo "FAIL: the game in $with was not started"; exit 1; }
  [ "$(tr -d '\r' < "$with/started.txt")" = 0 ] || { echo "FAIL: started as: $(cat "$with/started.txt")"; exit 1; }
done

mkdir -p "$work/without"

code=$(run_launcher "$work/without")
[ "$code" = 0 ] || { echo "FAIL: launcher exit code $code without the game"; exit 1; }
[ ! -e "$work/without/started.txt" ] || { echo "FAIL: something started without the game"; exit 1; }
echo "windows launcher: ok"
