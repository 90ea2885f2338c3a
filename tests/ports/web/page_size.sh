#!/usr/bin/env bash
# The page's weight: index.html, every script of the page (each .js beside it but
# zemk-replay.js, which is node's) and zemk.wasm together, gzipped (gzip -9); the
# icons and the manifest are not counted. Prints what each part weighs; together they
# stay within 125 KB (125,000 bytes).
# Usage: page_size.sh BUILD_WEB_DIR
set -euo pipefail
dir=$1
budget=125000
[ -f "$dir/zemk.wasm" ] || { echo "no browser build (no emscripten): skipped"; exit 77; }
files=(index.html zemk.wasm)
for f in "$dir"/*.js; do
  name=${f##*/}
  [ "$name" = zemk-replay.js ] || files+=("$name")
done
total=0
for f in "${files[@]}"; do
  size=$(gzip -9 -c "$dir/$f" | wc -c)
  total=$((total + size))
  printf '%-20s %7d bytes, %6d gzipped\n' "$f" "$(stat -c %s "$dir/$f")" "$size"
done
printf '%-20s %7s        %6d gzipped, budget %d\n' page '' "$total" "$budget"
[ "$total" -le "$budget" ]
