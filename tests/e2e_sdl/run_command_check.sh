#!/usr/bin/env bash
# Checks the README's first command from a clean copy of the work tree: scripts/run.sh
# installs what is missing, builds in the copy's own build/ and starts ZEMK, whose window
# must show the game (the red start-up or the blue title) on a private X server.
# Not part of CTest: it builds the whole program once more. Exit 77 without Xvfb and friends.
# Usage: tests/e2e_sdl/run_command_check.sh [TIMEOUT_SECONDS]
set -u
limit=${1:-1200}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
for tool in Xvfb xdotool import convert git tar; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

tmp=$(mktemp -d)
xvfb_pid=
run_pid=
game_pid=
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  [ -n "$run_pid" ] && kill "$run_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

# The files git knows of or would add, without any build directory.
mkdir "$tmp/src"
(cd "$source_dir" && git ls-files -co --exclude-standard | grep -v '^build' | tar -cf - -T -) |
  (cd "$tmp/src" && tar -xf -)

exec 3>"$tmp/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -1 "$tmp/display")" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$tmp/audio.raw"

start=$SECONDS
(cd "$tmp/src" && exec timeout "$limit" scripts/run.sh) >"$tmp/run.out" 2>"$tmp/run.err" &
run_pid=$!
window=
while kill -0 "$run_pid" 2>/dev/null && [ -z "$window" ]; do
  window=$(xdotool search --name '^ZEMK$' 2>/dev/null | head -1)
  [ -z "$window" ] && sleep 1
done
if [ -z "$window" ]; then
  wait "$run_pid"
  echo "FAIL: scripts/run.sh ended with status $? and no window; its last words:"
  tail -n 20 "$tmp/run.err"
  exit 1
fi
echo "scripts/run.sh showed the ZEMK window after $((SECONDS - start)) s"
game_pid=$(xdotool getwindowpid "$window" 2>/dev/null)
sleep 2
import -window "$window" "$tmp/shot.png"
dominant=$(convert "$tmp/shot.png" -depth 8 -format %c histogram:info:- | sort -rn | head -1 |
  sed -E 's/.*#([0-9A-Fa-f]{6}).*/\1/' | tr a-f A-F)
case "$dominant" in
  0000AA | AA0000) echo "the window shows the game (mostly $dominant): scripts/run.sh works" ;;
  *) echo "FAIL: the window shows mostly $dominant, not the game's start"; exit 1 ;;
esac
