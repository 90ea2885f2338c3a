#!/usr/bin/env bash
# ZEMK played with a game pad on a private X server (SDL's virtual pad, preloaded,
# driven through a named pipe): the pad's buttons lead from the title through the
# credits (a still screen, where the host sleeps until the pad wakes it), the skill
# screen and the taunt to the minefield; the stick drives the tank one cell up; the
# d-pad held left and the pad unplugged before the keyboard repeats it take the
# tank one cell left and no further.
# Usage: pad_e2e.sh ZEMK PAD_PRELOAD X11_PROBE        Exit 77 (skipped) without Xvfb and friends.
set -u
zemk=$1
preload=$2
probe=$3
for tool in Xvfb xdotool import convert; do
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

# shellcheck source-path=SCRIPTDIR source=../support/game_process.sh
. "$(dirname "$0")/../support/game_process.sh"
scale=2  # the window opens at scale 2 on this desktop; the picture fills it
px() { "$probe" pixel "$window" $(($1 * scale + scale / 2)) $(($2 * scale + scale / 2)); }
wait_dominant() {
  local deadline=$((SECONDS + $1))
  while [ $SECONDS -lt "$deadline" ]; do
    shot "$window" "$tmp/shot.png" && dominant=$(colors "$tmp/shot.png" | head -1)
    [ "${dominant:-}" = "$2" ] && return 0
    sleep 0.2
  done
  return 1
}
on_field() { [ "$(px 4 4)" = 5555FF ] && [ "$(px 615 432)" = AA00AA ]; }
# SDL's controller buttons and axes.
A=0 X=2 Y=3 LEFT_SHOULDER=9 DPAD_LEFT=13 LEFT_Y=1
pad() { echo "$*" >&4; }
press() {
  pad down "$1"
  sleep 0.08
  pad up "$1"
}

exec 3>"$tmp/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || die "Xvfb did not start: $(cat "$tmp/xvfb.log")"
DISPLAY=":$(head -1 "$tmp/display")"
export DISPLAY

mkfifo "$tmp/pad"
# A sanitizer build's runtime must then let another library come first.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
  ZEMK_TEST_PAD=$tmp/pad LD_PRELOAD=$preload SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$tmp/audio.raw" \
  "$zemk" >"$tmp/out" 2>"$tmp/err" &
zemk_pid=$!
exec 4>"$tmp/pad"  # opens once the game has plugged the pad in
window=$(timeout 15 xdotool search --sync --name '^ZEMK$' 2>/dev/null | head -1)
[ -n "$window" ] || die "no window titled ZEMK appeared"

wait_dominant 15 0000AA || die "the title screen is not blue (mostly ${dominant:-nothing})"
sleep 0.5
press $A
wait_dominant 5 000000 || die "A on the title did not lead to the black credits (mostly $dominant)"
sleep 1.5  # the credits are still: the host sleeps
press $Y
wait_dominant 5 AA0000 || die "Y on the credits did not lead to the red skill screen (mostly $dominant)"
press $LEFT_SHOULDER  # level 1
sleep 0.3
press $A
wait_dominant 5 0000AA || die "A on the skill screen did not lead to the blue taunt (mostly $dominant)"
press $X
for _ in $(seq 50); do on_field && break; sleep 0.1; done
on_field || die "X on the taunt did not lead to the minefield"

# Level 1: the tank on the bottom-right cell, whose neighbours hold no bomb.
tank=$(px 578 380)
pad axis $LEFT_Y -32768
sleep 0.12
pad axis $LEFT_Y 0
sleep 0.6
[ "$(px 578 324)" = "$tank" ] || fail "the stick pushed up did not take the tank one cell up"
[ "$(px 578 268)" = AA0000 ] || fail "the tank went further up than one cell"

pad down $DPAD_LEFT
sleep 0.2
pad unplug
sleep 1.5  # long past the keyboard's repeat delay
[ "$(px 522 324)" = "$tank" ] || fail "d-pad Left did not take the tank one cell left"
[ "$(px 466 324)" = AA0000 ] || fail "the tank went on left after the pad was unplugged"
alive || fail "the game ended: $(cat "$tmp/err")"
[ "$failures" = 0 ] && echo "ok: the pad played from the title to the field, drove the tank, and let go when unplugged"
exit $((failures > 0))
