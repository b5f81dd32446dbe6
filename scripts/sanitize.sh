#!/usr/bin/env bash
# Builds the engine tests with sanitizers and runs them.
#   scripts/sanitize.sh          ASan + UBSan, every test
#   scripts/sanitize.sh thread   TSan, the threaded tests (name filter: Thread|Job|Rad|Simu)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
mode="${1:-address}"
if [ "$mode" = "thread" ]; then
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_SANITIZE=thread \
    -DVORN_BUILD_BENCH=OFF -DVORN_BUILD_DESKTOP=OFF
  cmake --build build-tsan
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir build-tsan --output-on-failure -j"$(nproc)" -R 'Thread|Job|Rad|Simu|Parallel'
else
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVORN_SANITIZE=address,undefined -DVORN_SANITIZE_EXTRA=-fno-sanitize=alignment -DVORN_BUILD_BENCH=OFF -DVORN_BUILD_DESKTOP=OFF
  cmake --build build-asan
  ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1" \
    ctest --test-dir build-asan --output-on-failure -j"$(nproc)"
fi
