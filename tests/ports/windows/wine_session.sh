# shellcheck shell=bash
# Shell helpers shared by the tests of the Windows programs (sourced): a private wine
# prefix and, when asked, private X servers; all go when the test ends.
#   wine_session [x]    sets WINEPREFIX (and DISPLAY with "x", a 1600 x 1200 screen),
#                       exits 77 without wine
#   x_server WxH        starts another X server with a screen of that size and points
#                       DISPLAY at it (end the wine server first: it keeps to its display)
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
  xvfb_pids=()
  trap wine_session_end EXIT
  # No Mono or Gecko installers, no wine debug lines, and no ALSA: the game meets no
  # sound device, as on a machine without one, and says so once.
  export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winealsa.drv=d"
  # File names pass between Linux and wine in UTF-8 (wine takes the locale's
  # character set for them), and the ANSI code page is Western European's.
  export LC_ALL=C.UTF-8
  if [ "${1:-}" = x ]; then x_server 1600x1200; fi
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w
}
x_server() {
  local display=$work/display-$1
  exec 3>"$display"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp >"$work/xvfb-$1.log" 2>&1 &
  xvfb_pids+=("$!")
  exec 3>&-
  for _ in $(seq 100); do [ -s "$display" ] && break; sleep 0.1; done
  [ -s "$display" ] || { echo "FAIL: Xvfb did not start: $(cat "$work/xvfb-$1.log")"; exit 1; }
  export DISPLAY=":$(head -1 "$display")"
}
wine_session_end() {
  wineserver -k >/dev/null 2>&1 || true
  for pid in "${xvfb_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
