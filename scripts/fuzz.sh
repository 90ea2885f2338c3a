#!/usr/bin/env bash
# Fuzzing, in two parts:
#  - libFuzzer over the key-script parser, zemk-replay's command line and the share
#    links, built with clang, AddressSanitizer and UndefinedBehaviorSanitizer in a
#    build of its own;
#  - random key streams through the whole program (any key, any timing), with the
#    game's state checked at every pass of the play loop, in the normal build's tests.
#
#   scripts/fuzz.sh                   CI: 60 s per libFuzzer target, no extra key streams
#                                     (the bounded key-stream test runs with the other tests)
#   scripts/fuzz.sh SECONDS [SEEDS]   SECONDS per libFuzzer target, then SEEDS key-stream
#                                     seeds of MINUTES (default 30) virtual minutes each
# FUZZ_BUILD_DIR (default build-fuzz) and BUILD_DIR (default build) name the build
# directories; FIRST_SEED (default 1000) the first key-stream seed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
seeds=${2:-0}
fuzz_build=${FUZZ_BUILD_DIR:-build-fuzz}
test_build=${BUILD_DIR:-build}
jobs=${JOBS:-$(nproc)}

# libFuzzer's runtime comes with clang's runtime libraries (Debian: libclang-rt-*-dev).
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' >"$probe/probe.cpp"
if ! clang++ -fsanitize=fuzzer "$probe/probe.cpp" -o "$probe/probe" 2>"$probe/err"; then
  echo "fuzz.sh: clang++ cannot build a libFuzzer target (is libclang-rt-dev installed?):" >&2
  cat "$probe/err" >&2
  exit 1
fi

CC=clang CXX=clang++ cmake -S . -B "$fuzz_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEMK_SANITIZE=ON \
  -DZEMK_LIBFUZZER=ON -DZEMK_BENCH=OFF \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build "$fuzz_build" -j "$jobs" --target zemk_fuzz_key_script zemk_fuzz_replay_args zemk_fuzz_share_link

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
status=0
for target in key_script replay_args share_link; do
  corpus="$fuzz_build/corpus/$target"
  artifacts="$fuzz_build/artifacts/$target/"
  mkdir -p "$corpus" "$artifacts"
  echo "== libFuzzer: $target for $seconds s"
  if ! "$fuzz_build/zemk_fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
       -print_final_stats=1 -artifact_prefix="$artifacts" "$corpus" "tests/fuzz/libfuzzer/corpus/$target" \
       2>"$fuzz_build/$target.log"; then
    status=1
    echo "fuzz.sh: $target found a fault; reproducer in $artifacts" >&2
  fi
  grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb)|^(==|SUMMARY|ERROR)" "$fuzz_build/$target.log" || true
done

if [ "$seeds" -gt 0 ]; then
  cmake -S . -B "$test_build" >/dev/null
  cmake --build "$test_build" -j "$jobs" --target zemk_tests_fuzz
  echo "== random key streams: $seeds seeds of ${MINUTES:-30} virtual minutes"
  ZEMK_FUZZ_SEEDS="$seeds" ZEMK_FUZZ_FIRST_SEED="${FIRST_SEED:-1000}" ZEMK_FUZZ_MINUTES="${MINUTES:-30}" \
    "$test_build/zemk_tests_fuzz" --gtest_filter='RandomKeys.GameStateHoldsWhateverIsPressed' || status=1
fi
exit "$status"
