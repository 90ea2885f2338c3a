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
# The .deb: lintian without errors or warnings, the AppStream metadata valid.
scripts/check-package.sh
# Every test again under AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer.
scripts/sanitize.sh
# libFuzzer over the key-script parser and zemk-replay's command line, 60 s each.
scripts/fuzz.sh 60
# The figures of the long runs: 10,000 fields each way (fields per second, memory growth),
# the scripted host's speed over the intro and an idle minute, and the memory of ten
# virtual hours of the title.
build/zemk_bench_soak_bench
build/zemk_bench_replay_speed_bench
build/zemk_bench_replay_memory_bench
