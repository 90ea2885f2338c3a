#!/usr/bin/env bash
# Builds ZEMK for the browser with emscripten into build-web/: the page (index.html,
# zemk.js, zemk.wasm) and zemk-replay.js, zemk-replay for node.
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
# The font and block generator runs on this machine: the desktop build's.
[ -f "$root/build/CMakeCache.txt" ] || cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" --target zemk_make_blocks >/dev/null
generator=$root/build/zemk_make_blocks

if [ ! -f "$out/cmake/CMakeCache.txt" ]; then
  emcmake cmake -S "$root/web" -B "$out/cmake" -DCMAKE_BUILD_TYPE=Release \
    -DZEMK_BLOCK_GENERATOR="$generator" -DZEMK_WEB_OUTPUT="$out" >/dev/null
fi
cmake --build "$out/cmake" -j "${JOBS:-$(nproc)}"

"$root/tests/web/page_size.sh" "$out" || echo "web.sh: the page is over its weight budget" >&2

if [ "${1:-}" = serve ]; then
  port=${2:-8000}
  echo "Serving $out on http://127.0.0.1:$port/ (Ctrl+C stops)"
  cd "$out"
  exec python3 -m http.server "$port" --bind 127.0.0.1
fi
