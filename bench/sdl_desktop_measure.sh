#!/usr/bin/env bash
# Measures the desktop ZEMK side by side with a bare SDL2 window of the same size
# (build/zemk_bare_window) on one private X server, in one run:
#  - how exactly Pause waits last (build/zemk_wait_probe);
#  - the time from exec to the window being viewable and to its first picture;
#  - CPU use of the whole process (all threads, from the scheduler's own counts) on
#    each screen: the title with its jingle, the credits, the skill selection, the
#    play loop, the quit prompt, each with no key and with Shift held (a key that
#    ends none of them, repeating all the while); the tank sliding with taps (Left
#    and Right in turn from the start cell, whose neighbours are always free) and
#    with the arrow held as players drive (Left and Right held 2 s each along the
#    bottom row, free of bombs on the field the fixed time of day lays); and of the bare
#    window waiting for events (without and with an audio device open) and
#    redrawing at 60 frames a second;
#  - the time from a key press (through XTest, as a keyboard makes it) to the first
#    step of the slide in the window, and to the next screen;
#  - resident memory on the field, and of the bare window (without and with audio).
# The X screen is 1024 x 768, so that both windows open at 640 x 480. Sound goes to
# SDL's disk driver, so the game's audio thread and FM emulation run as with a card.
# ZEMK sees the time of day stand at 10:00:24.00 (build/bench/libzemk_fixed_time_of_day.so,
# preloaded), so every field is laid alike; every other clock runs as usual.
# Usage: bench/sdl_desktop_measure.sh [BUILD_DIR] [REPS] [SECONDS]
#   REPS: games measured (default 3); SECONDS: length of each CPU sample (default 10)
set -u
cd "$(dirname "$0")/.."
build=${1:-build}
reps=${2:-3}
span=${3:-10}
zemk=$build/ZEMK
bare=$build/zemk_bare_window
probe=$build/zemk_x11_probe
waits=$build/zemk_wait_probe
fixed_time=$build/bench/libzemk_fixed_time_of_day.so
for tool in Xvfb xdotool "$zemk" "$bare" "$probe" "$waits" "$fixed_time"; do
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
export DISPLAY=":$(head -1 "$tmp/display")"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$tmp/audio.raw"

# Nanoseconds the process has run on a processor, all its threads together.
run_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%.0f\n", s}'; }
# Nanoseconds its first thread (the game's) has run.
main_ns() { awk '{print $1}' /proc/"$1"/task/"$1"/schedstat 2>/dev/null || echo 0; }
percent() { awk -v d="$1" -v s="$2" 'BEGIN {printf "%.2f\n", 100 * d / 1e9 / s}'; }
# CPU of process $1 over $2 seconds, in percent of one core; the game thread's own
# share goes to $tmp/main_share.
cpu() {
  local a b ma mb
  a=$(run_ns "$1")
  ma=$(main_ns "$1")
  sleep "$2"
  b=$(run_ns "$1")
  mb=$(main_ns "$1")
  percent $((mb - ma)) "$2" >"$tmp/main_share"
  percent $((b - a)) "$2"
}
rss_mb() { awk '/^VmRSS:/ {printf "%.1f\n", $2 / 1024}' "/proc/$1/status"; }
tap() {
  xdotool keydown --window "$window" "$1"
  sleep 0.06
  xdotool keyup --window "$window" "$1"
}
# Median of the numbers on standard input, and their range.
median() {
  grep -E "^[0-9.]+$" | sort -n | awk '{v[NR] = $1} END {if (NR == 0) {print "-"; exit}
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.2f (%.2f-%.2f, n %d)", m, v[1], v[NR], NR}'
}
record() { echo "$2" >>"$tmp/$1"; }
# Ends the program and waits until it is gone, its window with it.
stop() {
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  while kill -0 "$pid" 2>/dev/null; do sleep 0.02; done
  for _ in $(seq 100); do xdotool search --name '^ZEMK$' >/dev/null 2>&1 || break; sleep 0.02; done
  pid=
}

echo "Pause accuracy (wall time of SpinDelay of 25 n delay units, minus n ms):"
"$waits"
echo

# Start-up, both programs: exec to the window being viewable and to its first picture.
for program in zemk bare; do
  for _ in $(seq 5); do
    if [ $program = zemk ]; then set -- "$zemk"; else set -- "$bare" idle; fi
    read -r _ window_ms _ frame_ms _ pid < <("$probe" firstframe 15 "$@")
    record "${program}_window" "$window_ms"
    record "${program}_frame" "$frame_ms"
    stop
  done
done

# The bare window waiting, waiting with an audio device open as the game's (the
# floor of every still screen: the device's thread wakes for each buffer), and
# redrawing at 60 frames a second.
for mode in idle idle_audio blit; do
  for _ in $(seq "$reps"); do
    "$bare" ${mode/_/ } 2>/dev/null &
    pid=$!
    sleep 1
    record "bare_$mode" "$(cpu "$pid" "$span")"
    case $mode in idle) record bare_rss "$(rss_mb "$pid")" ;; idle_audio) record bare_audio_rss "$(rss_mb "$pid")" ;; esac
    stop
  done
done

# Samples state $1 twice: as it is, and with Shift held (as $1_held).
still() {
  record "$1" "$(cpu "$pid" "$span")"; record "$1_main" "$(cat "$tmp/main_share")"
  xdotool keydown --window "$window" Shift_L
  sleep 0.6  # past the first repeat
  record "$1_held" "$(cpu "$pid" "$span")"
  xdotool keyup --window "$window" Shift_L
  sleep 0.3
}
# Drives the tank for $2 seconds: Left and Right in turn, tapped or held ($1).
drive() {
  local end=$((SECONDS + $2))
  while [ $SECONDS -lt $end ]; do
    if [ "$1" = tapped ]; then
      tap Left; sleep 0.24; tap Right; sleep 0.24
    else
      xdotool keydown --window "$window" Left; sleep 2; xdotool keyup --window "$window" Left
      xdotool keydown --window "$window" Right; sleep 2; xdotool keyup --window "$window" Right
    fi
  done
}

for run in $(seq "$reps"); do
  TZ=UTC ZEMK_FIXED_TIME=1798279224 LD_PRELOAD=$fixed_time "$zemk" >/dev/null 2>"$tmp/err" &
  pid=$!
  window=$(timeout 15 xdotool search --sync --name '^ZEMK$' | head -1)
  sleep 1
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "run $run: ZEMK ended at once: $(cat "$tmp/err")"
    pid=
    continue
  fi
  still title  # the animation and jingle playing
  tap space
  sleep 1.5
  still credits
  record to_skill "$("$probe" xlatency "$window" space 4 4)"  # credits -> skill screen
  sleep 1.5
  still skill
  tap Return
  sleep 1.5
  record to_field "$("$probe" xlatency "$window" space 4 4)"  # taunt -> new field
  sleep 2
  still play
  record rss "$(rss_mb "$pid")"
  # The first step of a slide to the left moves the barrel's blue edge at (579, 360).
  record to_slide "$("$probe" xlatency "$window" Left 579 360)"
  sleep 0.5
  tap Right
  sleep 0.5
  for way in tapped held; do
    drive $way $((span + 2)) &
    driver=$!
    sleep 0.5
    record "slide_$way" "$(cpu "$pid" "$span")"; record "slide_${way}_main" "$(cat "$tmp/main_share")"
    wait "$driver"
    sleep 0.6
  done
  tap Escape
  sleep 1
  still prompt
  echo "run $run done"
  stop
done

row() { printf '| %-32s | %-26s | %-26s | %-26s | %-8s | %-24s |\n' "$1" "$2" "$3" "$4" "$5" "${6-}"; }
echo
row "State" "ZEMK" "ZEMK, Shift held" "bare SDL2 window" "goal" "ZEMK game thread alone"
row "---" "---" "---" "---" "---" "---"
row "tank sliding, tapped, % of a core" "$(median <"$tmp/slide_tapped")" "" "$(median <"$tmp/bare_blit") (60 fps blit)" "<= 3" "$(median <"$tmp/slide_tapped_main")"
row "tank sliding, arrow held, %" "$(median <"$tmp/slide_held")" "" "" "<= 3" "$(median <"$tmp/slide_held_main")"
row "title with jingle, %" "$(median <"$tmp/title")" "$(median <"$tmp/title_held")" "" "<= 1.5; held <= 1.6" "$(median <"$tmp/title_main")"
row "credits, %" "$(median <"$tmp/credits")" "$(median <"$tmp/credits_held")" "$(median <"$tmp/bare_idle") (waiting)" "<= 0.2; held <= 0.3" "$(median <"$tmp/credits_main")"
row "  floor: audio device open, %" "" "" "$(median <"$tmp/bare_idle_audio") (waiting)" ""
row "skill selection, %" "$(median <"$tmp/skill")" "$(median <"$tmp/skill_held")" "" "<= 0.2; held <= 0.3" "$(median <"$tmp/skill_main")"
row "play loop idle, %" "$(median <"$tmp/play")" "$(median <"$tmp/play_held")" "" "<= 0.2; held <= 0.3" "$(median <"$tmp/play_main")"
row "quit prompt, %" "$(median <"$tmp/prompt")" "$(median <"$tmp/prompt_held")" "" "<= 0.2; held <= 0.3" "$(median <"$tmp/prompt_main")"
row "start to mapped window, ms" "$(median <"$tmp/zemk_window")" "" "$(median <"$tmp/bare_window")" "<= 20"
row "start to first picture, ms" "$(median <"$tmp/zemk_frame")" "" "$(median <"$tmp/bare_frame")" "<= 30"
row "key to first slide step, ms" "$(median <"$tmp/to_slide")" "" "" "<= 2"
row "key to next screen, ms" "$(cat "$tmp/to_skill" "$tmp/to_field" | median)" "" "" ""
row "resident memory, MB" "$(median <"$tmp/rss")" "" "$(median <"$tmp/bare_rss")" "<= 12"
row "  floor: audio device open, MB" "" "" "$(median <"$tmp/bare_audio_rss")" ""
