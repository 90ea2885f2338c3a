#!/usr/bin/env bash
# Runs a node test script; skipped where node is not installed.
command -v node >/dev/null || { echo "node is not installed: skipped"; exit 77; }
exec node "$@"
