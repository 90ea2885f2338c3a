#!/usr/bin/env bash
# Measures the Windows ZEMK.exe under wine on a private X server: its size, the time
# from exec to its window and to its first picture once wine has started once, CPU use
# while the game waits on the title and on the field (the game's process, the prefix's
# wineserver, and wine's own other processes apart), and how precisely the desktop
# host's pauses end (bench/sdl/wait_probe.cpp, cross-compiled in build/windows-build).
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
# shellcheck source-path=SCRIPTDIR source=../tests/ports/windows/wine_session.sh
. "$root/tests/ports/windows/wine_session.sh"
# shellcheck source-path=SCRIPTDIR source=../tests/support/game_process.sh
. "$root/tests/support/game_process.sh"
wine_session x
(cd "$work" && cmake -E tar xf "$zip")
cd "$work/ZEMK" || { echo "cannot unpack $zip"; exit 2; }
echo "ZEMK.exe: $(stat -c %s ZEMK.exe) bytes, stripped"
hz=$(getconf CLK_TCK)
zemk_pid=

ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }  # $1: one process id
# The processes of this wine prefix: the game, its wineserver and wine's own helpers
# (explorer.exe draws the desktop, services.exe, winedevice.exe...).
prefix_pids() {
  local p
  for p in $(pgrep wineserver) $(pgrep -f '\.exe'); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$p"
  done | sort -u
}
# CPU of the game's process, of this prefix's wineserver and of wine's other
# processes in the prefix over $1 seconds, in percent of one core.
cpu() {
  local server others a b c d e f p
  server=$(for p in $(prefix_pids); do grep -q '^wineserver' "/proc/$p/comm" 2>/dev/null && echo "$p"; done)
  [ -n "$server" ] || { echo "no wineserver of $WINEPREFIX"; return; }
  others=$(prefix_pids | grep -vxF -e "$zemk_pid" -e "$server")
  a=$(ticks "$zemk_pid")
  c=$(ticks "$server")
  e=0; for p in $others; do e=$((e + $(ticks "$p"))); done
  sleep "$1"
  b=$(ticks "$zemk_pid")
  d=$(ticks "$server")
  f=0; for p in $others; do f=$((f + $(ticks "$p"))); done
  awk -v g=$((b - a)) -v w=$((d - c)) -v o=$((f - e)) -v hz="$hz" -v s="$1" 'BEGIN {
    printf "game %.2f %%, wineserver %.2f %%, together %.2f %% (wine'"'"'s other processes %.2f %%)\n",
      100 * g / hz / s, 100 * w / hz / s, 100 * (g + w) / hz / s, 100 * o / hz / s}'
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

if cmake --build "$build/windows-build" --target zemk-wait-probe >/dev/null 2>&1; then
  echo "Pause accuracy (wall time of SpinDelay of 25 n delay units, minus n ms; CPU of the probe's process):"
  wine "$build/windows-build/bench/zemk-wait-probe.exe" 2>/dev/null
else
  echo "could not build the wait probe"
fi
