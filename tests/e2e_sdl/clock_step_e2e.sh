#!/usr/bin/env bash
# ZEMK on a private X server while its monotonic clock steps back an hour, past the
# moment the game started (faketime): the title goes on moving and a key still
# reaches the game.
# Usage: clock_step_e2e.sh ZEMK        Exit 77 (skipped) without Xvfb, xdotool or faketime.
set -u
zemk=$1
faketime_lib=$(find /usr/lib -path '*/faketime/libfaketime.so.1' 2>/dev/null | head -1)
for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -n "$faketime_lib" ] || { echo "SKIP: faketime is not installed"; exit 77; }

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

exec 3>"$tmp/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$tmp/display")"

# The offset faketime applies to every clock, read again at each reading.
echo "+0" >"$tmp/offset"
# A sanitizer build's runtime must then let another library come first.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
  FAKETIME_TIMESTAMP_FILE="$tmp/offset" FAKETIME_NO_CACHE=1 LD_PRELOAD="$faketime_lib" \
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$tmp/audio.raw" "$zemk" >/dev/null 2>"$tmp/err" &
zemk_pid=$!
window=$(timeout 15 xdotool search --sync --pid "$zemk_pid" --name '^ZEMK$' | head -1)
[ -n "$window" ] || die "no window: $(cat "$tmp/err")"
sleep 2
echo "-3600" >"$tmp/offset"
sleep 1
shot "$window" "$tmp/a.png"
sleep 1.3  # the title flashes its name with every note
shot "$window" "$tmp/b.png"
cmp -s "$tmp/a.png" "$tmp/b.png" && fail "the title stands still once the clock has stepped back"
xdotool keydown --window "$window" space
sleep 0.06
xdotool keyup --window "$window" space
ended_title=
for _ in $(seq 30); do
  shot "$window" "$tmp/c.png"
  [ "$(colors "$tmp/c.png" | head -1)" = 000000 ] && { ended_title=1; break; }
  sleep 0.1
done
[ -n "$ended_title" ] || fail "Space did not reach the game once the clock had stepped back"
alive || fail "the game ended: $(cat "$tmp/err")"
[ "$failures" = 0 ] && echo "ok: the game goes on after its clock steps back"
exit $((failures > 0))
