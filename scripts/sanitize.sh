#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in its own
# build directory and runs every test there, the soak and fuzz scenarios included.
#   scripts/sanitize.sh            build in build-asan, run all tests
#   BUILD_DIR=dir scripts/sanitize.sh
# Leak checking needs ptrace; where the environment forbids it, LeakSanitizer cannot
# run, and the script says so and runs the tests without it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-asan}
jobs=${JOBS:-$(nproc)}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEMK_SANITIZE=ON -DZEMK_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"

# Does LeakSanitizer work here? A tiny program that leaks must be caught.
probe_dir=$(mktemp -d)
trap 'rm -rf "$probe_dir"' EXIT
printf '#include <cstdlib>\nint main() { void* volatile p = std::malloc(64); p = nullptr; return 0; }\n' >"$probe_dir/leak.cpp"
leaks=1
if ${CXX:-c++} -fsanitize=address -g "$probe_dir/leak.cpp" -o "$probe_dir/leak" 2>/dev/null; then
  if ASAN_OPTIONS=detect_leaks=1 "$probe_dir/leak" >"$probe_dir/out" 2>&1; then
    leaks=0
  elif ! grep -q "detected memory leaks" "$probe_dir/out"; then
    leaks=0
  fi
fi
# The system's D-Bus library, which SDL's video start-up loads, keeps a block it
# never frees; that is not ours.
suppressions="$(cd "$build" && pwd)/lsan-suppressions.txt"
printf 'leak:libdbus-1.so\n' >"$suppressions"
export LSAN_OPTIONS=suppressions="$suppressions":print_suppressions=0
if [ "$leaks" = 1 ]; then
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1
else
  echo "sanitize.sh: LeakSanitizer does not work here (ptrace is restricted); running without leak checks" >&2
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1
fi
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

cd "$build"
# The real-window tests press keys against the wall clock; under the sanitizers the game
# runs several times slower, so they run on their own after the rest. The live games
# recorded and replayed are left to the plain build: their way to the exit is planned by
# replaying the game so far while it is played, too slow here to keep up with the
# window (the recording's own code runs here in the in-process round trip).
ctest --output-on-failure -j "$jobs" --timeout 1500 -E '^Desktop'
ctest --output-on-failure --timeout 600 -R '^Desktop' -E '^DesktopRecordingsReplayExactly$'
