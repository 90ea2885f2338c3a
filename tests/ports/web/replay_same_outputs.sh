#!/usr/bin/env bash
# zemk-replay built with emscripten, run by node, against the native one: every
# output of a table of key scripts byte-identical (tests/replay_compare).
# Usage: replay_same_outputs.sh NATIVE_REPLAY BUILD_WEB_DIR
set -euo pipefail
native=$1
replay_js=$2/zemk-replay.js
command -v node >/dev/null || { echo "node is not installed: skipped"; exit 77; }
[ -f "$replay_js" ] || { echo "$replay_js is missing (no emscripten): skipped"; exit 77; }
exec "$(dirname "$0")/../../replay_compare/same_outputs.sh" --runner node "$native" "$replay_js"
