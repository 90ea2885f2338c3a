#!/usr/bin/env bash
# Builds ZEMK for the browser with emscripten into build-web/: the page (index.html,
# its scripts, zemk.js, zemk.wasm, the manifest, icons and service worker) and
# zemk-replay.js, zemk-replay for node.
# Usage: scripts/web.sh              build, and print what the page's files weigh
#        scripts/web.sh serve [PORT]  build, then serve build-web/ on http://127.0.0.1:PORT/ (8000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build-web

if ! command -v emcmake >/dev/null; then
  echo "web.sh: emscripten is missing (scripts/install-deps.sh test installs it)" >&2
  exit 1
fi
# Debian's emscripten runs its JavaScript tools with the modules Debian's node finds
# in /usr/share/nodejs; a node installed from elsewhere is told where they are.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# Nuked OPL3, libpng and zlib are compiled from Debian's source packages.
"$root/scripts/fetch-debian-sources.sh"
# The font and driver blocks and the page's icons are made on this machine, by the
# native build.
[ -f "$root/build/CMakeCache.txt" ] || cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" --target zemk_embedded_blocks zemk-icon >/dev/null
blocks=$root/build/platform/graph/fonts/embedded_blocks.cpp
icon_tool=$root/build/tools/zemk-icon

# A tree configured from another source folder (the browser build's own project of
# before) is configured afresh.
cache=$out/cmake/CMakeCache.txt
if [ -f "$cache" ] && ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$root" "$cache"; then rm -rf "$out/cmake"; fi
if [ ! -f "$cache" ] || ! grep -qxF "ZEMK_ICON_TOOL:FILEPATH=$icon_tool" "$cache"; then
  emcmake cmake -S "$root" -B "$out/cmake" -DCMAKE_BUILD_TYPE=Release \
    -DZEMK_EMBEDDED_BLOCKS="$blocks" -DZEMK_PROGRAM_DIR="$out" -DZEMK_ICON_TOOL="$icon_tool" >/dev/null
fi
cmake --build "$out/cmake" -j "${JOBS:-$(nproc)}"

"$root/tests/ports/web/page_size.sh" "$out" || echo "web.sh: the page is over its weight budget" >&2

if [ "${1:-}" = serve ]; then
  port=${2:-8000}
  echo "Serving $out on http://127.0.0.1:$port/ (Ctrl+C stops)"
  cd "$out"
  exec python3 -m http.server "$port" --bind 127.0.0.1
fi
