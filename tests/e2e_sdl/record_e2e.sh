#!/usr/bin/env bash
# Live games recorded on a private X server and replayed: each game of the table is
# played in the real window with keys from xdotool under ZEMK --record, then
# zemk-replay plays the recording, and the replay must be the same game: the last
# picture the window showed equals the replay's screen at the recording's end, a game
# ended by the quit prompt ends the same way, and the replay's state there is the one
# the live game's screen shows. Victories drive the tank along a way without bombs,
# planned from the recording so far (the file is kept up to date while the game runs).
# Usage: record_e2e.sh ZEMK ZEMK_REPLAY [GAME...]   (no GAME: the lean set)
# ZEMK may be the Windows game (ZEMK.exe, with RECORD_E2E_PROBE naming the X11 probe
# that closes its window): it then runs under wine in a prefix of its own.
# Exit 77 (skipped) without Xvfb and friends.
set -u
zemk=$1
replay=$2
shift 2
runner=()
case $zemk in
  *.exe)
    command -v wine >/dev/null || { echo "SKIP: wine is not installed"; exit 77; }
    [ -x "${RECORD_E2E_PROBE:-}" ] || { echo "SKIP: no X11 probe to close the window"; exit 77; }
    runner=(wine)
    ;;
esac
here=$(dirname "$0")
for tool in Xvfb xdotool import convert compare python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

# name | actions: start:LEVEL (title to field), tap:KEY, hold:KEY:SECONDS, wait:SECONDS,
# walk (to the exit along a safe way), bomb (into the nearest bomb), next (Space until
# the next field is laid)
all_games=(
  "bomb-level1|start:1 bomb wait:3"
  "victory-level1|start:1 walk wait:6"
  "quit-N-then-Y|start:2 tap:Escape wait:0.5 tap:n wait:0.5 hold:Up:0.1 wait:0.5 tap:Escape wait:0.5 tap:y"
  "held-up|start:1 hold:Up:1.3 wait:2"
  "victories-1-2|start:1 walk next walk wait:3"
  "level3-bomb|start:3 bomb wait:4"
  "level4-victory|start:4 walk wait:8"
  "victories-3-4-4|start:3 walk next walk next walk wait:3"
  "victory-then-bomb|start:2 walk next bomb wait:3"
  "held-into-bomb|start:1 bomb hold:Up:2 wait:2"
  "quit-N-twice-Y|start:1 tap:Escape wait:0.5 tap:n wait:1 tap:Escape wait:0.5 tap:n wait:1 tap:Escape wait:0.5 tap:y"
  "title-close|wait:1.5 tap:space wait:1"
)
lean=(bomb-level1 quit-N-then-Y held-up victories-1-2 title-close)
[ $# -gt 0 ] && lean=("$@")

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
. "$here/../support/game_process.sh"

exec 3>"$tmp/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || die "Xvfb did not start: $(cat "$tmp/xvfb.log")"
export DISPLAY=":$(head -1 "$tmp/display")"
if [ ${#runner[@]} -gt 0 ]; then
  export WINEPREFIX=$tmp/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winealsa.drv=d" LC_ALL=C.UTF-8
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
host=desktop
[ ${#runner[@]} -gt 0 ] && host=wine

tap() {
  xdotool keydown --window "$window" "$1"
  sleep 0.08
  xdotool keyup --window "$window" "$1" 2>/dev/null
}
# The state of the game so far, from the recording being written.
state_now() {
  local part
  part=$(ls "$rec".zemk-*.tmp 2>/dev/null | head -1)
  [ -n "$part" ] || return 1
  cp "$part" "$tmp/part.rec"
  local last
  last=$(awk '$1 ~ /^[0-9]/ {t = $1} END {printf "%d", t + 1}' "$tmp/part.rec")
  "$replay" --keys "$tmp/part.rec" --state "$last:$tmp/now.json" >/dev/null
}
# Fields laid so far in the game being played.
fields_now() { cat "$rec".zemk-*.tmp 2>/dev/null | grep -c ' time '; }
# Taps Space until a new field is laid (the messages and the reveal after a victory).
next_field() {
  local before
  before=$(fields_now)
  for _ in $(seq 20); do
    tap space
    sleep 1.2
    [ "$(fields_now)" -gt "$before" ] && { sleep 0.8; return 0; }
  done
  return 1
}
# Drives the tank to the exit, or into a bomb next to its way.
drive() {
  state_now || return 1
  local keys
  keys=$(python3 "$here/../support/safe_path.py" "$tmp/now.json" "$1")
  [ -n "$keys" ] || { echo "  no way for this field"; return 1; }
  for k in $keys; do
    tap "$k"
    sleep 0.45
  done
}

table=()
for game in "${lean[@]}"; do
  actions=
  for entry in "${all_games[@]}"; do [ "${entry%%|*}" = "$game" ] && actions=${entry#*|}; done
  [ -n "$actions" ] || die "no game named $game"
  rec="$tmp/$game.rec"
  SDL_AUDIODRIVER=dummy "${runner[@]}" "$zemk" --record "$rec" >"$tmp/out" 2>"$tmp/err" &
  zemk_pid=$!
  window=$(timeout 60 xdotool search --sync --name '^ZEMK$' 2>/dev/null | head -1)
  [ -n "$window" ] || die "$game: no window titled ZEMK appeared"
  sleep 1.5
  for a in $actions; do
    IFS=: read -r verb arg1 arg2 <<<"$a"
    case $verb in
      start)
        for k in space space "$arg1" Return space; do
          tap "$k"
          sleep 1
        done
        sleep 0.5
        ;;
      tap) tap "$arg1" ;;
      hold)
        xdotool keydown --window "$window" "$arg1"
        sleep "$arg2"
        xdotool keyup --window "$window" "$arg1"
        ;;
      wait) sleep "$arg1" ;;
      walk) drive walk || fail "$game: no walk" ;;
      bomb) drive bomb || fail "$game: no bomb" ;;
      next) next_field || fail "$game: no next field" ;;
    esac
  done
  # A game answered Y at the quit prompt ends by itself; under wine that takes a moment.
  if [ "${actions##* }" = tap:y ]; then
    for _ in $(seq 50); do alive || break; sleep 0.1; done
  fi
  if alive; then
    shot "$window" "$tmp/live.png"
    if [ "$host" = wine ]; then
      "$RECORD_E2E_PROBE" close "$window"
    else
      kill -TERM "$zemk_pid"
    fi
    ended=closed
  else
    ended=quit
  fi
  wait_exit 20
  [ "$host" = wine ] && wineserver -w
  [ -f "$rec" ] || { fail "$game: no recording written"; continue; }
  end_ms=$(awk '$2 == "end" {printf "%d", $1 + 0.999999}' "$rec")
  last=$("$replay" --keys "$rec" --shot "$end_ms:$tmp/replay.png" --state "$end_ms:$tmp/end.json" | tail -1)
  # The level of the field last laid: the board's size and the zone kept free.
  level=$(python3 -c 'import json,sys; s=json.load(open(sys.argv[1]))
print({(0, "N"): 1, (0, "Z"): 2, (1, "N"): 3, (1, "Z"): 4}.get((s["SmallCells"], s["ZoneMode"]), "-"))' "$tmp/end.json")
  fields=$(grep -c ' time ' "$rec")
  if [ "$ended" = closed ]; then
    convert "$tmp/live.png" -sample 640x480 "$tmp/live640.png"
    diff_px=$(compare -metric AE "$tmp/live640.png" "$tmp/replay.png" null: 2>&1)
    same=no
    [ "$code" = 255 ] && [ "${last%% at *}" = stopped ] && [ "$diff_px" = 0 ] && same=yes
  else
    same=no
    [ "$code" = 1 ] && [ "${last%% at *}" = "exit 1" ] && same=yes
    diff_px=-
  fi
  table+=("$(printf '%-16s %-8s level %-2s fields %-2s %-7s equal %-3s (%s, %s px apart)' \
    "$game" "$host" "$level" "$fields" "$ended" "$same" "$last" "$diff_px")")
  [ -n "${RECORD_E2E_KEEP:-}" ] && cp "$rec" "$tmp/replay.png" "$RECORD_E2E_KEEP/" && mv "$RECORD_E2E_KEEP/replay.png" "$RECORD_E2E_KEEP/$game.png"
  [ "$same" = yes ] || { fail "$game: the replay is another game"; cp "$rec" "/tmp/record_e2e_$game.rec" 2>/dev/null; }
done
printf '%s\n' "${table[@]}"
[ "$failures" -eq 0 ] || exit 1
echo "every recorded game replays as the same game"
