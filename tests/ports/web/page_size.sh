#!/usr/bin/env bash
# The page's weight: index.html, zemk.js and zemk.wasm together at most 120 KB
# (120,000 bytes) gzipped (gzip -9); prints what each part weighs.
# Usage: page_size.sh BUILD_WEB_DIR
set -euo pipefail
dir=$1
budget=120000
[ -f "$dir/zemk.wasm" ] || { echo "no browser build (no emscripten): skipped"; exit 77; }
total=0
for f in index.html zemk.js zemk.wasm; do
  size=$(gzip -9 -c "$dir/$f" | wc -c)
  total=$((total + size))
  printf '%-11s %7d bytes, %6d gzipped\n' "$f" "$(stat -c %s "$dir/$f")" "$size"
done
printf 'page        %6d bytes gzipped, budget %d\n' "$total" "$budget"
[ "$total" -le "$budget" ]
