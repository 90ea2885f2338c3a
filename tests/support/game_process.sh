# shellcheck shell=bash
# Shell helpers shared by the desktop tests (sourced): failures, the game's process and
# its screenshots. Expect $zemk_pid to hold the running game's process id.

# fail counts a failure and the test goes on; die ends the test at once, the game with it.
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
die() {
  echo "FAIL: $*"
  [ -n "${zemk_pid:-}" ] && kill -9 "$zemk_pid" 2>/dev/null
  exit 1
}
# A screenshot of window $1 into the PNG $2.
shot() { import -window "$1" "$2" 2>/dev/null; }

# The colors of a PNG, most frequent first, as upper-case RRGGBB.
colors() {
  convert "$1" -depth 8 -format %c histogram:info:- |
    sed -E 's/^ *([0-9]+):.*#([0-9A-Fa-f]{6}).*/\1 \2/' | sort -rn | awk '{print toupper($2)}'
}
alive() { kill -0 "$zemk_pid" 2>/dev/null; }
# Waits up to $1 seconds for the program to end; leaves its exit code in $code.
wait_exit() {
  local deadline=$((SECONDS + $1))
  while alive && [ $SECONDS -lt "$deadline" ]; do sleep 0.1; done
  if alive; then
    code=timeout
  else
    wait "$zemk_pid"
    code=$?
  fi
  zemk_pid=
}
