#!/usr/bin/env bash
# ZEMK end to end on a private X server: the window and its picture, keys, resizing,
# Ctrl+Break and closing the window (exit 255), and a missing display (exit 1, one line on stderr).
# Usage: desktop_e2e.sh ZEMK X11_PROBE        Exit 77 (skipped) without Xvfb and friends.
set -u
zemk=$1
probe=$2
for tool in Xvfb xdotool xwininfo import convert compare identify od; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

tmp=$(mktemp -d)
xvfb_pid=
zemk_pid=
cleanup() {
  [ -n "$zemk_pid" ] && kill -9 "$zemk_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

# The standard EGA/VGA colors: every pixel the window shows must be one of them.
palette="000000 0000AA 00AA00 00AAAA AA0000 AA00AA AA5500 AAAAAA 555555 5555FF 55FF55 55FFFF FF5555 FF55FF FFFF55 FFFFFF"

# shellcheck source-path=SCRIPTDIR source=../support/game_process.sh
. "$(dirname "$0")/../support/game_process.sh"
# Waits up to $2 seconds until the window's most frequent color is one of $3...
wait_dominant() {
  local window=$1 deadline=$((SECONDS + $2))
  shift 2
  while [ $SECONDS -lt "$deadline" ]; do
    shot "$window" "$tmp/wait.png" && dominant=$(colors "$tmp/wait.png" | head -1)
    for c in "$@"; do [ "${dominant:-}" = "$c" ] && return 0; done
    sleep 0.2
  done
  return 1
}

# --- No display: one clear line on standard error, exit code 1.
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER= timeout 20 "$zemk" >"$tmp/out" 2>"$tmp/err"
code=$?
[ "$code" = 1 ] || fail "without a display the exit code is $code, not 1"
[ "$(wc -l <"$tmp/err")" = 1 ] || fail "without a display stderr has $(wc -l <"$tmp/err") lines: $(cat "$tmp/err")"
[ -s "$tmp/out" ] && fail "without a display stdout is not empty: $(cat "$tmp/out")"

# --- A private X server with a 1600 x 1200 desktop.
exec 3>"$tmp/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || die "Xvfb did not start: $(cat "$tmp/xvfb.log")"
export DISPLAY=":$(head -1 "$tmp/display")"

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$tmp/audio.raw" "$zemk" >"$tmp/out" 2>"$tmp/err" &
zemk_pid=$!
window=$(timeout 15 xdotool search --sync --name '^ZEMK$' 2>/dev/null | head -1)
[ -n "$window" ] || die "no window titled ZEMK appeared"
[ "$(xdotool getwindowname "$window")" = ZEMK ] || fail "window title is $(xdotool getwindowname "$window")"
geometry=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
# The largest whole scale that fits 1600 x 1200 is 2.
[ "$geometry" = 1280x960 ] || fail "the window opened at $geometry, not 1280x960"

# The start-up ends on a red screen; the intro's title screen is blue.
wait_dominant "$window" 15 AA0000 0000AA || fail "the window never showed the game's screen (mostly ${dominant:-nothing})"
shot "$window" "$tmp/first.png"
for c in $(colors "$tmp/first.png"); do
  [[ " $palette " == *" $c "* ]] || fail "the window shows $c, not an EGA/VGA color"
done
# Whole-number nearest-neighbour scaling: every screen pixel is a 2 x 2 block.
convert "$tmp/first.png" -sample 50% -sample 200% "$tmp/blocks.png"
diff_pixels=$(compare -metric AE "$tmp/first.png" "$tmp/blocks.png" null: 2>&1)
[ "$diff_pixels" = 0 ] || fail "the picture is not made of 2 x 2 blocks ($diff_pixels pixels differ)"

# A key press moves the game on: from the title to the black credits screen.
if [ "$dominant" = 0000AA ]; then
  xdotool keydown --window "$window" space
  sleep 0.1
  xdotool keyup --window "$window" space
  wait_dominant "$window" 10 000000 || fail "a key on the title screen did not lead to the credits (mostly $dominant)"
fi
alive || fail "the program ended after a key"

# A resized window keeps whole-number scaling, centred, the rest black.
xdotool windowsize "$window" 1000 700
sleep 1
shot "$window" "$tmp/resized.png"
size=$(identify -format %wx%h "$tmp/resized.png")
[ "$size" = 1000x700 ] || fail "the resized window is $size"
convert "$tmp/resized.png" -crop 180x700+0+0 +repage "$tmp/left.png"
convert "$tmp/resized.png" -crop 1000x110+0+0 +repage "$tmp/top.png"
convert "$tmp/resized.png" -crop 180x700+820+0 +repage "$tmp/right.png"
for part in left top right; do
  [ "$(colors "$tmp/$part.png" | tr '\n' ' ')" = "000000 " ] || fail "the $part border is not all black"
done
convert "$tmp/resized.png" -crop 640x480+180+110 +repage "$tmp/inner.png"
convert "$tmp/first.png" -sample 50% "$tmp/first1.png"
[ "$(colors "$tmp/inner.png" | head -1)" = "$(colors "$tmp/first1.png" | head -1)" ] ||
  [ "$dominant" = 000000 ] || fail "the picture in the resized window is not the screen at scale 1"

# Closing the window ends the program at once with exit code 255.
"$probe" close "$window" || fail "could not ask the window to close"
wait_exit 10
[ "$code" = 255 ] || fail "closing the window gave exit code $code, not 255"
grep -v '^CRITICAL' "$tmp/err" | grep -q . && fail "unexpected stderr: $(grep -v '^CRITICAL' "$tmp/err")"

# Ctrl+Break: the next key read ends the program with exit code 255.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$tmp/audio2.raw" "$zemk" >"$tmp/out2" 2>"$tmp/err2" &
zemk_pid=$!
window=$(timeout 15 xdotool search --sync --name '^ZEMK$' 2>/dev/null | head -1)
[ -n "$window" ] || die "no window on the second start"
wait_dominant "$window" 15 AA0000 0000AA || fail "the second start never showed the game's screen"
xdotool key --window "$window" ctrl+Pause
wait_exit 10
[ "$code" = 255 ] || fail "Ctrl+Break gave exit code $code, not 255"

# The sound reached the audio device (the title's jingle plays from the start).
peak=$(od -An -td2 -v -N 960000 "$tmp/audio.raw" 2>/dev/null |
  awk '{for (i = 1; i <= NF; i++) {v = $i < 0 ? -$i : $i; if (v > m) m = v}} END {print m + 0}')
[ "${peak:-0}" -gt 1000 ] || fail "the audio stream is silent (peak ${peak:-none})"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "desktop end-to-end: all checks passed"
