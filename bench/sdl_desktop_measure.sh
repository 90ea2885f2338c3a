#!/usr/bin/env bash
# Measures the desktop ZEMK on a private X server: CPU use while the game waits on a
# screen, and the time from a key press to its effect in the window.
# Usage: bench/sdl_desktop_measure.sh [BUILD_DIR] [RUNS]
set -u
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-3}
zemk=$build/ZEMK
probe=$build/zemk_x11_probe
for tool in Xvfb xdotool "$zemk" "$probe"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool"; exit 2; }
done
tmp=$(mktemp -d)
xvfb_pid=
zemk_pid=
cleanup() {
  [ -n "$zemk_pid" ] && kill "$zemk_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

exec 3>"$tmp/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$tmp/display")"
hz=$(getconf CLK_TCK)

# CPU of the whole process (all threads) over $1 seconds, in percent of one core.
cpu() {
  local a b
  a=$(awk '{print $14 + $15}' "/proc/$zemk_pid/stat")
  sleep "$1"
  b=$(awk '{print $14 + $15}' "/proc/$zemk_pid/stat")
  awk -v d=$((b - a)) -v hz="$hz" -v s="$1" 'BEGIN {printf "%.1f", 100 * d / hz / s}'
}
tap() {
  xdotool keydown --window "$window" "$1"
  sleep 0.08
  xdotool keyup --window "$window" "$1"
}

# How exactly waits last: a small program against the build's host and machine libraries.
if c++ -std=c++20 -O2 -I. bench/sdl/wait_probe.cpp "$build/platform/libzemk_host_sdl.a" \
     "$build/platform/libzemk_machine.a" $(pkg-config --cflags --libs sdl2 adplug) -o "$tmp/wait_probe"; then
  echo "Pause accuracy (wall time of SpinDelay of n Pause units, minus n ms):"
  "$tmp/wait_probe"
else
  echo "could not build the wait probe"
fi

for run in $(seq "$runs"); do
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$tmp/audio.raw" "$zemk" >/dev/null 2>&1 &
  zemk_pid=$!
  window=$(timeout 15 xdotool search --sync --name '^ZEMK$' | head -1)
  sleep 2
  title=$(cpu 5)                                   # title: animation and jingle playing
  tap space; sleep 1.5
  credits=$(cpu 5)                                 # credits: waiting for a key, silent
  lat_skill=$("$probe" latency "$window" space 4 4)   # credits -> skill screen (black -> red)
  sleep 1.5
  skill=$(cpu 5)                                   # skill selection: busy polling loop
  lat_taunt=$("$probe" latency "$window" Return 4 4)  # skill -> taunt screen (red -> blue)
  sleep 1.5
  lat_field=$("$probe" latency "$window" space 4 4)   # taunt -> new field (blue -> light blue)
  sleep 2
  play=$(cpu 5)                                    # play loop, no key down
  echo "run $run: CPU % title $title, credits $credits, skill $skill, play $play;" \
       "key to screen ms: credits->skill $lat_skill, skill->taunt $lat_taunt, taunt->field $lat_field"
  kill "$zemk_pid"; wait "$zemk_pid" 2>/dev/null; zemk_pid=
done
