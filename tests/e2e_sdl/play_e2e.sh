#!/usr/bin/env bash
# ZEMK played on a private X server as a player would: every screen from the title to
# the minefield, one move of the tank, the quit prompt and Y (exit code 1, the screen
# left black); then a second run that hides, shows and resizes the window with a key
# held, and a storm of keys, after which the game still answers and no key stays down.
# Usage: play_e2e.sh ZEMK X11_PROBE        Exit 77 (skipped) without Xvfb and friends.
set -u
zemk=$1
probe=$2
for tool in Xvfb xdotool xwininfo import convert compare; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

tmp=$(mktemp -d)
xvfb_pid=
zemk_pid=
watch_pid=
cleanup() {
  [ -n "$watch_pid" ] && kill "$watch_pid" 2>/dev/null
  [ -n "$zemk_pid" ] && kill -9 "$zemk_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

# shellcheck source-path=SCRIPTDIR source=../support/game_process.sh
. "$(dirname "$0")/../support/game_process.sh"
shot() { import -window "$window" "$1" 2>/dev/null; }
# The colors of the screen rectangle X Y W H (screen pixels) in the last shot.
region() {
  convert "$tmp/shot.png" -crop "$(($3 * scale))x$(($4 * scale))+$((ox + $1 * scale))+$((oy + $2 * scale))" \
    +repage "$tmp/region.png" && colors "$tmp/region.png"
}
# The color of screen pixel (X, Y), read from the window.
px() { "$probe" pixel "$window" $((ox + $1 * scale + scale / 2)) $((oy + $2 * scale + scale / 2)); }
# Waits up to $1 seconds until the most frequent color of the window is $2.
wait_dominant() {
  local deadline=$((SECONDS + $1))
  while [ $SECONDS -lt "$deadline" ]; do
    shot "$tmp/shot.png" && dominant=$(colors "$tmp/shot.png" | head -1)
    [ "${dominant:-}" = "$2" ] && return 0
    sleep 0.2
  done
  return 1
}
# A key pressed and released as a finger does, sent to the window.
tap() {
  xdotool keydown --window "$window" "$1"
  sleep 0.08
  xdotool keyup --window "$window" "$1" 2>/dev/null  # the window may be gone (Y)
}
# Holds the key for $2 seconds: long enough for the game to see it, shorter than one
# slide of the tank (56 steps of 5 ms), so that exactly one slide follows.
hold() {
  xdotool keydown --window "$window" "$1"
  sleep "$2"
  xdotool keyup --window "$window" "$1"
}
# A minefield of either board: light blue around the board, the magenta status bar.
on_field() { [ "$(px 4 4)" = 5555FF ] && [ "$(px 615 432)" = AA00AA ]; }
# The prompt's first letter in light cyan at (10, 440): the explosion's light-cyan
# text on the same bar begins with a space.
prompt_shown() { shot "$tmp/shot.png" && region 10 440 16 16 | grep -qx 55FFFF; }
start_game() {
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$tmp/audio$1.raw" "$zemk" >"$tmp/out$1" 2>"$tmp/err$1" &
  zemk_pid=$!
  window=$(timeout 15 xdotool search --sync --name '^ZEMK$' 2>/dev/null | head -1)
  [ -n "$window" ] || die "no window titled ZEMK appeared"
  # The window opens at scale 2 on this desktop; the picture fills it.
  scale=2 ox=0 oy=0
}
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$zemk_pid/status"; }

# --- A private X server with a 1600 x 1200 desktop and no window manager.
exec 3>"$tmp/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || die "Xvfb did not start: $(cat "$tmp/xvfb.log")"
export DISPLAY=":$(head -1 "$tmp/display")"

# --- The first game, screen by screen.
start_game 1
wait_dominant 15 0000AA || die "the title screen is not blue (mostly ${dominant:-nothing})"
colors "$tmp/shot.png" | grep -qx FFFF55 || fail "the title screen has no yellow"
sleep 0.5
tap space
wait_dominant 5 000000 || die "a key on the title did not lead to the black credits (mostly $dominant)"
tap space
wait_dominant 5 AA0000 || die "a key on the credits did not lead to the red skill screen (mostly $dominant)"
[ "$(region 270 190 100 100 | head -1)" = FFFF55 ] || fail "the skill screen shows no yellow face in its middle"
region 0 0 640 60 | grep -qx 55FFFF || fail "the skill screen's heading is not light cyan"
tap 1
sleep 0.3
tap Return
# The confirmation beep lasts 200 ms, then the taunt.
wait_dominant 5 0000AA || die "Enter on the skill screen did not lead to the blue taunt (mostly $dominant)"
region 0 200 640 60 | grep -qx FFFF55 || fail "the taunt's yellow text is missing"
region 0 200 640 60 | grep -qx FF5555 || fail "the taunt's light-red shadow is missing"
tap space
for _ in $(seq 50); do on_field && break; sleep 0.1; done
on_field || die "a key on the taunt did not lead to the minefield"
[ "$(px 298 154)" = AA0000 ] || fail "the cells of the board are not red"
[ "$(px 615 465)" = 0000AA ] || fail "the status bar has no blue shadow"
# Level 1: large cells, the tank on the bottom-right cell (7, 10), whose top-left corner is (550, 350).
tank=$(px 578 380)
[ "$tank" != AA0000 ] && [ "$tank" != FF5555 ] || fail "no tank on the start cell (the pixel is $tank)"
[ "$(px 578 324)" = AA0000 ] || fail "the cell above the tank is not red before the move"

# One slide up: the tank stands one cell higher and leaves its cell light red.
hold Up 0.12
sleep 0.6
[ "$(px 578 324)" = "$tank" ] || fail "after Up the tank is not on the cell above (the pixel is $(px 578 324))"
[ "$(px 578 380)" = FF5555 ] || fail "the cell the tank left is $(px 578 380), not light red"
[ "$(px 578 268)" = AA0000 ] || fail "the tank went further than one cell"

# A press 0.6 s after the slide, made through XTest as a keyboard makes it, with the
# window read back over the same X connection: the slide down must start at once,
# not at a typematic repeat half a second later (the key was not lost). At the first
# step the grille's top row moves off (578, 324).
if lat=$("$probe" xlatency "$window" Down $((ox + 578 * scale + scale / 2)) $((oy + 324 * scale + scale / 2))); then
  awk -v l="$lat" 'BEGIN {exit !(l < 400)}' || fail "Down through XTest moved the tank only after $lat ms"
else
  fail "Down through XTest did not move the tank: $lat"
fi
sleep 0.6
[ "$(px 578 380)" = "$tank" ] || fail "after Down the tank is not back on the start cell"
hold Up 0.12
sleep 0.6
[ "$(px 578 324)" = "$tank" ] || fail "after a second Up the tank is not on the cell above"

# Esc: the prompt in light cyan on the magenta bar.
tap Escape
for _ in $(seq 20); do prompt_shown && break; sleep 0.1; done
prompt_shown || fail "Esc did not show the quit prompt in light cyan"
[ "$(region 10 430 600 30 | head -1)" = AA00AA ] || fail "the prompt's bar is not magenta"

# Y: exit code 1, and the last picture the window showed is black.
"$probe" lastframe "$window" 10 >"$tmp/last" &
watch_pid=$!
for _ in $(seq 50); do [ -s "$tmp/last" ] && break; sleep 0.1; done
tap y
wait_exit 10
[ "$code" = 1 ] || fail "Y at the prompt gave exit code $code, not 1"
wait "$watch_pid"
watch_status=$?
watch_pid=
if [ "$watch_status" = 3 ]; then
  echo "note: no Composite extension, the last picture is not checked"
elif [ "$(sed -n 2,3p "$tmp/last" | awk '{print $1}' | tr '\n' ' ')" != "000000 " ]; then
  fail "the last picture before the exit is not all black: $(sed -n 2,4p "$tmp/last" | tr '\n' ' ')"
fi
grep -v '^CRITICAL' "$tmp/err1" | grep -q . && fail "unexpected stderr: $(cat "$tmp/err1")"

# --- The second game: the window hidden, shown and resized mid-game, then a storm of keys.
start_game 2
wait_dominant 15 0000AA || die "the second start shows no title"
to_field() {
  local deadline=$((SECONDS + $1))
  while [ $SECONDS -lt "$deadline" ]; do
    if on_field; then
      # A revealed board after an explosion looks the same: only the game in play has the prompt.
      tap Escape
      sleep 0.3
      if prompt_shown; then
        tap n
        sleep 0.5
        return 0
      fi
    fi
    tap space
    sleep 0.4
    tap Return
    sleep 0.4
  done
  return 1
}
to_field 30 || die "the second game never reached the minefield"
# The keys now come from the keyboard itself, to whatever window has the focus.
xdotool windowfocus --sync "$window"

# Up goes down, the window disappears before Up comes up, so its release never reaches
# the game: the window's loss of the keyboard must let go of the key, and the tank
# slides one cell only. The window is shown again without the keyboard, so that nothing
# the window learns on getting the keyboard back can stand in for the lost release.
xdotool keydown Up
sleep 0.05
xdotool windowminimize "$window" 2>/dev/null
xdotool windowunmap --sync "$window"
sleep 0.1
xdotool keyup Up
xdotool windowmap --sync "$window"
sleep 1
alive || die "hiding and showing the window ended the program"
[ "$(px 578 324)" = "$tank" ] || fail "after the hidden window the tank is not one cell up"
[ "$(px 578 268)" = AA0000 ] || fail "a key stayed down while the window was hidden: the tank went on"
xdotool windowfocus --sync "$window"

# Sizes the window manager would refuse, then back, with Down held: the game runs on, the
# tank slides back to the start cell and stops at the edge, the picture whole-number scaled.
xdotool keydown Down
for size in 1000x700 700x500 320x200 50x40 1600x1200 1280x960; do
  timeout 3 xdotool windowsize --sync "$window" "${size%x*}" "${size#*x}" 2>/dev/null
  sleep 0.4
  alive || die "the program ended when the window became $size"
done
xdotool keyup Down
xdotool windowsize "$window" 1600 1200
sleep 0.5
scale=2 ox=160 oy=120
[ "$(px 4 4)" = 5555FF ] || fail "at 1600 x 1200 the picture is not centred at scale 2"
[ "$("$probe" pixel "$window" 80 60)" = 000000 ] || fail "at 1600 x 1200 the border is not black"
xdotool windowsize "$window" 1280 960
sleep 0.5
scale=2 ox=0 oy=0
[ "$(px 578 380)" = "$tank" ] || fail "Down held while resizing did not bring the tank back to the start cell"
[ "$(px 578 324)" = FF5555 ] || fail "the cell the tank left while resizing is $(px 578 324), not light red"

# The storm: eight keys held throughout and about 300 presses a second of mixed keys for
# two seconds. Esc, Y, Alt and Pause stay out: they would quit or leave the window.
rss_before=$(rss_kb)
keys=(a b c d e f g h i j k l m n o p q r s t u v w x z 0 1 2 3 4 5 6 7 8 9 space Return Tab BackSpace
      Up Down Left Right Shift_L Shift_R Control_L F1 F2 F5 F10 KP_1 KP_5 KP_9 minus equal comma)
held=(q w e r Left Up Shift_L 5)
RANDOM=1
storm=()
for _ in $(seq 600); do storm+=("${keys[RANDOM % ${#keys[@]}]}"); done
xdotool keydown "${held[@]}"
storm_start=$SECONDS
xdotool key --delay 3 "${storm[@]}"
xdotool keyup "${held[@]}"
echo "storm: ${#storm[@]} keys in $((SECONDS - storm_start)) s or less, ${#held[@]} held"
alive || die "the program ended during the key storm"
rss_storm=$(rss_kb)

# The game still answers: the screens lead back to a minefield in play.
to_field 60 || die "after the storm the game never came back to the minefield"
rss_after=$(rss_kb)
# Every key is up: over a second nothing on the screen moves.
shot "$tmp/still1.png"
sleep 1
shot "$tmp/still2.png"
moved=$(compare -metric AE "$tmp/still1.png" "$tmp/still2.png" null: 2>&1)
[ "$moved" = 0 ] || fail "after the storm the field changes on its own ($moved pixels): a key stayed down"
echo "memory (VmRSS kB): before the storm $rss_before, after it $rss_storm, back on the field $rss_after"
# Reported, not asserted: memory figures belong to the measurements (and mean little
# under AddressSanitizer, which keeps freed blocks).

# Keys of the storm may still be queued (a slow build, such as a sanitizer's, lags behind):
# ask again until the prompt shows, then answer it.
for _ in $(seq 10); do
  tap Escape
  for _ in $(seq 20); do prompt_shown && break; sleep 0.1; done
  prompt_shown && break
done
tap y
wait_exit 20
[ "$code" = 1 ] || fail "quitting after the storm gave exit code $code, not 1"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "desktop play-through: all checks passed"
