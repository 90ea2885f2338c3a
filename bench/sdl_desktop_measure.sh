#!/usr/bin/env bash
# Measures the desktop ZEMK on a private X server: how exactly Pause waits last, the
# time from exec to the first picture, CPU use while the game waits on each screen,
# the time from a key press to its effect in the window, and the memory it holds.
# Usage: bench/sdl_desktop_measure.sh [BUILD_DIR] [RUNS] [SECONDS]
#   RUNS: games measured (default 3); SECONDS: length of each CPU sample (default 10)
set -u
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-3}
span=${3:-10}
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
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$tmp/audio.raw"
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
# Median, minimum and maximum of the numbers on standard input.
summary() {
  grep -E "^[0-9.]+$" | sort -n | awk '{v[NR] = $1} END {if (NR == 0) {print "-"; exit}
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "median %.1f (min %.1f, max %.1f, n %d)", m, v[1], v[NR], NR}'
}

# How exactly waits last: a small program against the build's platform, host and machine libraries.
if c++ -std=c++20 -O2 -I. bench/sdl/wait_probe.cpp "$build/platform/libzemk_platform.a" \
     "$build/platform/libzemk_host_sdl.a" "$build/platform/libzemk_host_common.a" \
     "$build/platform/libzemk_platform.a" "$build/platform/libzemk_machine.a" "$build/platform/fonts/libzemk_font_blocks.a" \
     $(pkg-config --cflags --libs sdl2 adplug) -o "$tmp/wait_probe"; then
  echo "Pause accuracy (wall time of SpinDelay of 25 n delay units, minus n ms):"
  "$tmp/wait_probe"
else
  echo "could not build the wait probe"
fi
echo

# Start-up: exec to the window being viewable, and to the window showing anything but black.
: >"$tmp/window_ms"
: >"$tmp/frame_ms"
for _ in $(seq 5); do
  read -r _ window_ms _ frame_ms _ pid < <("$probe" firstframe 15 "$zemk")
  echo "$window_ms" >>"$tmp/window_ms"
  echo "$frame_ms" >>"$tmp/frame_ms"
  kill "$pid" 2>/dev/null
  while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
done
echo "start-up, exec to window shown, ms: $(summary <"$tmp/window_ms")"
echo "start-up, exec to first picture, ms: $(summary <"$tmp/frame_ms")"
echo

names=(title credits skill play prompt prompt_polling)
for name in "${names[@]}"; do : >"$tmp/cpu_$name"; done
: >"$tmp/lat_skill"
: >"$tmp/lat_taunt"
: >"$tmp/lat_field"
for run in $(seq "$runs"); do
  "$zemk" >/dev/null 2>"$tmp/err" &
  zemk_pid=$!
  window=$(timeout 15 xdotool search --sync --name '^ZEMK$' | head -1)
  sleep 2
  if ! kill -0 "$zemk_pid" 2>/dev/null; then
    wait "$zemk_pid"
    echo "run $run: ZEMK ended at once with exit code $?: $(cat "$tmp/err")"
    zemk_pid=
    continue
  fi
  cpu 5 >>"$tmp/cpu_title"; echo >>"$tmp/cpu_title"        # title: animation and jingle playing
  tap space; sleep 1.5
  cpu "$span" >>"$tmp/cpu_credits"; echo >>"$tmp/cpu_credits"  # credits: waiting for a key, silent
  "$probe" latency "$window" space 4 4 >>"$tmp/lat_skill"   # credits -> skill screen (black -> red)
  sleep 1.5
  cpu "$span" >>"$tmp/cpu_skill"; echo >>"$tmp/cpu_skill"    # skill selection: busy polling loop
  "$probe" latency "$window" Return 4 4 >>"$tmp/lat_taunt"  # skill -> taunt (red -> blue), after a 200 ms beep
  sleep 1.5
  "$probe" latency "$window" space 4 4 >>"$tmp/lat_field"   # taunt -> new field (blue -> light blue)
  sleep 2
  cpu "$span" >>"$tmp/cpu_play"; echo >>"$tmp/cpu_play"      # play loop, no key down
  awk '/^Vm(RSS|HWM):/ {printf "%s %s kB  ", $1, $2} END {print ""}' "/proc/$zemk_pid/status" >>"$tmp/memory"
  tap Escape; sleep 1
  cpu "$span" >>"$tmp/cpu_prompt"; echo >>"$tmp/cpu_prompt"  # quit prompt, waiting for a key
  tap a; sleep 1
  cpu "$span" >>"$tmp/cpu_prompt_polling"; echo >>"$tmp/cpu_prompt_polling"  # prompt, polling for Y or N
  echo "run $run done"
  kill "$zemk_pid"; wait "$zemk_pid" 2>/dev/null; zemk_pid=
done
echo
echo "CPU, % of one core (title over 5 s, the others over $span s):"
for name in "${names[@]}"; do printf '  %-15s %s\n' "$name" "$(summary <"$tmp/cpu_$name")"; done
echo "key press to the next screen in the window, ms:"
printf '  %-15s %s\n' "credits->skill" "$(summary <"$tmp/lat_skill")"
printf '  %-15s %s\n' "skill->taunt" "$(summary <"$tmp/lat_taunt")"
printf '  %-15s %s\n' "taunt->field" "$(summary <"$tmp/lat_field")"
echo "memory of ZEMK on the field:"
sed 's/^/  /' "$tmp/memory"
