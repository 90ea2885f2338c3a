#!/usr/bin/env bash
# zemk-replay.exe under wine gives byte for byte the outputs of the native zemk-replay
# over the table of key scripts of tests/replay_compare.
# Usage: windows_replay_test.sh NATIVE_REPLAY REPLAY.exe
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine_session.sh"
wine_session
"$here/../replay_compare/same_outputs.sh" --runner wine "$1" "$2"
