#!/usr/bin/env bash
# Measures the Windows ZEMK.exe under wine on a private X server: the time from exec to
# its window and to its first picture once wine has started once, and CPU use while the
# game waits on the title and on the field (the game's process and the wineserver).
# Usage: bench/windows_wine_measure.sh [BUILD_DIR] [RUNS] [SECONDS]
#   RUNS: starts measured (default 5); SECONDS: length of each CPU sample (default 10)
set -u
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(realpath "${1:-build}")
runs=${2:-5}
span=${3:-10}
zip=$build/zemk-windows.zip
probe=$build/zemk_x11_probe
for f in "$zip" "$probe"; do
  [ -e "$f" ] || { echo "missing: $f"; exit 2; }
done
. "$root/tests/windows/wine_session.sh"
. "$root/tests/e2e_sdl/game_process.sh"
wine_session x
(cd "$work" && cmake -E tar xf "$zip")
cd "$work/ZEMK"
hz=$(getconf CLK_TCK)
zemk_pid=

ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
# CPU of the game's process and of the wineserver over $1 seconds, in percent of one core.
cpu() {
  local server a b c d
  server=$(pgrep -n wineserver)
  a=$(ticks "$zemk_pid")
  c=$(ticks "$server")
  sleep "$1"
  b=$(ticks "$zemk_pid")
  d=$(ticks "$server")
  awk -v g=$((b - a)) -v w=$((d - c)) -v hz="$hz" -v s="$1" \
    'BEGIN {printf "game %.2f %%, wineserver %.2f %%, together %.2f %%\n", 100 * g / hz / s, 100 * w / hz / s, 100 * (g + w) / hz / s}'
}
tap() {
  xdotool keydown --window "$window" "$1" 2>/dev/null
  sleep 0.08
  xdotool keyup --window "$window" "$1" 2>/dev/null
}
finish() {
  kill "$zemk_pid" 2>/dev/null
  wait "$zemk_pid" 2>/dev/null
  zemk_pid=
  wineserver -w
}

# The first start sets the prefix up and loads wine's libraries; the runs after it are measured.
echo "Start to window and to first picture (ms), after a first start:"
for i in $(seq 0 "$runs"); do
  "$probe" firstframe 60 wine ZEMK.exe >"$work/first.txt" 2>/dev/null
  zemk_pid=$(awk '{print $6}' "$work/first.txt")
  [ "$i" -gt 0 ] && awk '{print "  window " $2 " ms, first picture " $4 " ms"}' "$work/first.txt"
  [ -n "$zemk_pid" ] && finish
done

# CPU on the title (after its jingle), then on the field with the tank standing.
wine ZEMK.exe >/dev/null 2>&1 &
zemk_pid=$!
window=$(timeout 60 xdotool search --sync --name '^ZEMK$' 2>/dev/null | head -1)
sleep 6
echo "Title, waiting for a key: $(cpu "$span")"
tap space; sleep 1.5; tap space; sleep 1.5; tap 1; sleep 0.5; tap Return; sleep 1.5; tap space; sleep 2
echo "Field, tank standing:     $(cpu "$span")"
tap Up; sleep 1
echo "Field after a move:       $(cpu "$span")"
finish
