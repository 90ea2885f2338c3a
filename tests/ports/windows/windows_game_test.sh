#!/usr/bin/env bash
# The Windows game from zemk-windows.zip under wine on a private X server, unpacked into
# a folder named in Japanese and Greek: the zip's contents; a window named ZEMK with the
# blue title at the whole-number scale; Alt+Enter to the whole screen and back; keys
# through credits, skill and taunt to the field, where Up moves the tank one cell and a
# key held while the window loses the focus is let go;
# Esc Y ends with 1 and one line about the missing sound; closing the window and
# Ctrl+Break end with 255; ZEMKLAUNCH.exe in that folder starts the game and ends with 0;
# on a 1280 x 1024 screen the window opens at scale 2 too.
# Usage: windows_game_test.sh zemk-windows.zip X11_PROBE     Exit 77 (skipped) without wine or Xvfb.
set -u
zip=$(realpath "$1")
probe=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=wine_session.sh
. "$here/wine_session.sh"
# shellcheck source-path=SCRIPTDIR source=../../support/game_process.sh
. "$here/../../support/game_process.sh"
wine_session x

zemk_pid=
size() { xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }
# Waits up to $2 seconds until the window's most frequent color is $3.
wait_dominant() {
  local deadline=$((SECONDS + $2))
  while [ $SECONDS -lt "$deadline" ]; do
    shot "$1" "$work/wait.png" && dominant=$(colors "$work/wait.png" | head -1)
    [ "${dominant:-}" = "$3" ] && return 0
    sleep 0.2
  done
  return 1
}
# Where the tank's light green is on the board (above the status bar, whose messages
# may be green too), on the screen at scale 1: +X+Y of its bounding box.
tank_at() {
  shot "$1" "$work/tank.png" &&
    convert "$work/tank.png" -sample 50% -crop 640x410+0+0 +repage -fill black +opaque '#55FF55' -trim \
      -format '%X%Y' info: 2>/dev/null
}
wait_tank() {
  local deadline=$((SECONDS + $2))
  while [ $SECONDS -lt "$deadline" ]; do
    tank=$(tank_at "$1")
    [ "$tank" = "$3" ] && return 0
    sleep 0.2
  done
  return 1
}
press() {
  xdotool keydown --window "$window" "$1" 2>/dev/null
  sleep 0.08
  xdotool keyup --window "$window" "$1" 2>/dev/null
}
start_game() {  # start_game PROGRAM: runs it under wine in the unpacked folder
  (cd "$game" && exec wine "$1" >"$work/out" 2>"$work/err") &
  zemk_pid=$!
  window=$(timeout 60 xdotool search --sync --name '^ZEMK$' 2>/dev/null | head -1)
}

# --- The zip: the programs, the README and the licences in one folder.
# A player's folder may be named in any script.
game="$work/ゲーム Ωmega/ZEMK"
mkdir "$work/ゲーム Ωmega"
(cd "$work/ゲーム Ωmega" && cmake -E tar xf "$zip") || die "cannot unpack $zip"
for f in ZEMK.exe ZEMKLAUNCH.exe README.txt LICENSES.txt licences/SDL2-zlib-licence.txt licences/LGPL-2.1.txt; do
  [ -s "$game/$f" ] || fail "the zip has no ZEMK/$f"
done

# --- The title, keys to the field, the tank moves, Esc Y.
start_game ZEMK.exe
[ -n "$window" ] || die "no window named ZEMK appeared"
[ "$(size)" = 1280x960 ] || fail "the window opened at $(size), not 1280x960 (scale 2 on 1600 x 1200)"
wait_dominant "$window" 20 0000AA || die "the title's blue never showed (mostly ${dominant:-nothing})"
# Alt+Enter: the whole screen, then the window again.
xdotool key --window "$window" alt+Return 2>/dev/null
sleep 1.5
[ "$(size)" = 1600x1200 ] || fail "Alt+Enter did not fill the screen (the window is $(size))"
xdotool key --window "$window" alt+Return 2>/dev/null
sleep 1.5
[ "$(size)" = 1280x960 ] || fail "a second Alt+Enter did not bring the window back (it is $(size))"
press space
wait_dominant "$window" 10 000000 || fail "a key on the title did not lead to the black credits"
press space
wait_dominant "$window" 10 AA0000 || fail "a key on the credits did not lead to the red skill screen"
press 1
sleep 0.5
press Return
wait_dominant "$window" 10 0000AA || fail "1 and Enter did not lead to the blue taunt"
press space
# The tank stands in the bottom-right cell of the large board, then Up moves it one cell (56 pixels).
wait_tank "$window" 10 +559+369 || die "the field with the tank in its start cell never showed (tank at ${tank:-nowhere})"
press Up
wait_tank "$window" 5 +559+313 || fail "Up did not move the tank one cell up (tank at ${tank:-nowhere})"
# Focus lost while a key is held: the game lets go of it. Left is held on the keyboard
# itself (the window has the X focus), then the focus goes to the root window: the tank
# takes its one step, to the cell up-left of the start that never holds a bomb, where
# the key's repeats would otherwise carry it on.
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool keydown Left 2>/dev/null
sleep 0.2
xdotool windowfocus "$(xwininfo -root | awk '/Window id:/ {print $4}')" 2>/dev/null
sleep 1.5
tank=$(tank_at "$window")
xdotool keyup Left 2>/dev/null
[ "$tank" = +503+313 ] || fail "Left held while the focus went moved the tank to ${tank:-nowhere}, not one cell"
# Back to the game as a player comes back: wine makes the window active again on a click.
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool mousemove --window "$window" 100 100 click 1 2>/dev/null
sleep 0.3
press Escape
sleep 1
press y
wait_exit 15
[ "$code" = 1 ] || fail "Esc Y gave exit code $code, not 1"
[ -s "$work/out" ] && fail "stdout is not empty: $(head -3 "$work/out")"
[ "$(wc -l <"$work/err")" = 1 ] && grep -q '^ZEMK: no sound device' "$work/err" ||
  fail "stderr is not the one line about the missing sound: $(head -5 "$work/err")"

# --- Closing the window ends the game with 255.
start_game ZEMK.exe
[ -n "$window" ] || die "no window on the second start"
wait_dominant "$window" 20 0000AA || fail "the second start never showed the title"
"$probe" close "$window" || fail "could not ask the window to close"
wait_exit 15
[ "$code" = 255 ] || fail "closing the window gave exit code $code, not 255"

# --- Ctrl+Break: the next key read ends the game with 255.
start_game ZEMK.exe
[ -n "$window" ] || die "no window on the third start"
wait_dominant "$window" 20 0000AA || fail "the third start never showed the title"
xdotool key --window "$window" ctrl+Pause 2>/dev/null
wait_exit 20
[ "$code" = 255 ] || fail "Ctrl+Break gave exit code $code, not 255"

# --- ZEMKLAUNCH.exe starts ZEMK.exe of its folder and ends with 0.
(cd "$game" && wine ZEMKLAUNCH.exe >/dev/null 2>&1)
launcher_code=$?
[ "$launcher_code" = 0 ] || fail "ZEMKLAUNCH.exe ended with $launcher_code, not 0"
window=$(timeout 60 xdotool search --sync --name '^ZEMK$' 2>/dev/null | head -1)
if [ -z "$window" ]; then
  fail "ZEMKLAUNCH.exe did not start ZEMK.exe"
else
  wait_dominant "$window" 20 0000AA || fail "the game the launcher started never showed the title"
  "$probe" close "$window" || fail "could not close the game the launcher started"
fi
timeout 30 wineserver -w || fail "wine did not end after the game the launcher started"

# --- On a 1280 x 1024 screen the window opens at scale 2, 1280 x 960, as the Linux one
# does: the picture fills the screen's width, and the frame's side borders may lie past it.
wineserver -k
x_server 1280x1024
start_game ZEMK.exe
if [ -z "$window" ]; then
  fail "no window on the 1280 x 1024 screen"
else
  [ "$(size)" = 1280x960 ] || fail "on 1280 x 1024 the window opened at $(size), not 1280x960 (scale 2)"
  wait_dominant "$window" 20 0000AA || fail "the game on 1280 x 1024 never showed the title"
  "$probe" close "$window" || fail "could not close the game on 1280 x 1024"
  wait_exit 15
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "windows game under wine: all checks passed"
