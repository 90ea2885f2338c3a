# Shell helpers shared by the desktop tests (sourced): the game's process and its screenshots.
# Expect $zemk_pid to hold the running game's process id.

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
