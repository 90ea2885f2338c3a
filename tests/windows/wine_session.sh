# shellcheck shell=bash
# Shell helpers shared by the tests of the Windows programs (sourced): a private wine
# prefix and, when asked, a private X server; both go when the test ends.
#   wine_session [x]    sets WINEPREFIX (and DISPLAY with "x"), exits 77 without wine
# Leaves $work, a temporary folder removed at exit.
wine_session() {
  if ! command -v wine >/dev/null || ! command -v wineserver >/dev/null; then
    echo "SKIP: wine is not installed"; exit 77
  fi
  if [ "${1:-}" = x ]; then
    for tool in Xvfb xdotool import convert; do
      command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
    done
  fi
  work=$(mktemp -d /tmp/zemk-wine-XXXXXX)
  xvfb_pid=
  trap wine_session_end EXIT
  # No Mono or Gecko installers, no wine debug lines, and no ALSA: the game meets no
  # sound device, as on a machine without one, and says so once.
  export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winealsa.drv=d"
  if [ "${1:-}" = x ]; then
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || { echo "FAIL: Xvfb did not start: $(cat "$work/xvfb.log")"; exit 1; }
    export DISPLAY=":$(head -1 "$work/display")"
  fi
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w
}
wine_session_end() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
