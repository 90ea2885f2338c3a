#!/usr/bin/env bash
# zemk-replay.js writes no video: --video is refused in one line with status 2,
# before the run, and leaves no file.
# Usage: no_video_test.sh BUILD_WEB_DIR
set -euo pipefail
replay_js=$1/zemk-replay.js
command -v node >/dev/null || { echo "node is not installed: skipped"; exit 77; }
[ -f "$replay_js" ] || { echo "$replay_js is missing (no emscripten): skipped"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
status=0
(cd "$dir" && node "$replay_js" --until 100 --video run.mp4 >stdout 2>stderr) || status=$?
[ "$status" = 2 ] || { echo "status $status"; exit 1; }
[ "$(cat "$dir/stderr")" = "zemk-replay: --video is not in this build of zemk-replay" ] ||
  { echo "said: $(cat "$dir/stderr")"; exit 1; }
if [ -s "$dir/stdout" ] || [ -e "$dir/run.mp4" ]; then echo "it ran or wrote"; exit 1; fi
echo "refused"
