#!/usr/bin/env bash
# Measures what a game pad plugged in and left alone costs the desktop ZEMK on a
# private X server: CPU use of the whole process (from the scheduler's own counts)
# and how often SDL reads the pad, on the credits (a still screen) and in the play
# loop with no key, without a pad, with a virtual pad (build/bench/libzemk_virtual_pad.so,
# preloaded), and with the pad while SDL reads the pads in every event pump as it
# does by itself (SDL_AUTO_UPDATE_JOYSTICKS=1), for comparison.
# Usage: bench/sdl_pad_measure.sh [BUILD_DIR] [SECONDS]
set -u
cd "$(dirname "$0")/.." || exit 2
build=${1:-build}
span=${2:-10}
zemk=$build/ZEMK
pad=$build/bench/libzemk_virtual_pad.so
for tool in Xvfb xdotool "$zemk" "$pad"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool"; exit 2; }
done
tmp=$(mktemp -d)
xvfb_pid=
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

exec 3>"$tmp/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
DISPLAY=":$(head -1 "$tmp/display")"
export DISPLAY
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$tmp/audio.raw"

run_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%.0f\n", s}'; }
reads() { cat "$tmp/reads" 2>/dev/null || echo 0; }
# CPU of the game over $span seconds in percent of one core, and the pad's reads a second.
sample() {
  local a b ra rb
  a=$(run_ns "$pid"); ra=$(reads)
  sleep "$span"
  b=$(run_ns "$pid"); rb=$(reads)
  awk -v d=$((b - a)) -v r=$((rb - ra)) -v s="$span" 'BEGIN {printf "%.2f %% of a core, %.0f pad reads a second", 100 * d / 1e9 / s, r / s}'
}
tap() {
  xdotool keydown --window "$window" "$1"
  sleep 0.06
  xdotool keyup --window "$window" "$1"
}

for mode in none pad pad_sdl_polls; do
  rm -f "$tmp/reads"
  case $mode in
    none) "$zemk" >/dev/null 2>&1 & ;;
    pad) ZEMK_PAD_READS=$tmp/reads LD_PRELOAD=$pad "$zemk" >/dev/null 2>&1 & ;;
    pad_sdl_polls) SDL_AUTO_UPDATE_JOYSTICKS=1 ZEMK_PAD_READS=$tmp/reads LD_PRELOAD=$pad "$zemk" >/dev/null 2>&1 & ;;
  esac
  pid=$!
  window=$(timeout 15 xdotool search --sync --name '^ZEMK$' | head -1)
  sleep 1
  tap space
  sleep 2
  echo "$mode, credits: $(sample)"
  tap space; sleep 1.5; tap 1; sleep 0.3; tap Return; sleep 1.5; tap space; sleep 3
  echo "$mode, play loop: $(sample)"
  kill "$pid"
  wait "$pid" 2>/dev/null
  pid=
done
