#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
cd build
ctest --output-on-failure -j "$(nproc)"
cd ..
# Every test again under AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer.
scripts/sanitize.sh
# libFuzzer over the key-script parser and zemk-replay's command line, 60 s each.
scripts/fuzz.sh 60
