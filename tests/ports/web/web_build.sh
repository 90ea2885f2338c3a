#!/usr/bin/env bash
# Builds the browser build (scripts/web.sh) for the tests that use it; skipped where
# emscripten is not installed.
set -euo pipefail
root=$1
command -v emcmake >/dev/null || { echo "emscripten is not installed: skipped"; exit 77; }
exec "$root/scripts/web.sh"
