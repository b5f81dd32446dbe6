#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan, coverage on the whole engine) in
# build-fuzz and runs one of them.
#   scripts/fuzz.sh TARGET [SECONDS] [extra libFuzzer options...]
#   scripts/fuzz.sh --list
# TARGET is a file name in fuzz/ without .cpp (for example "project"). Findings (crash-*,
# leak-*, timeout-*, oom-*) land in build-fuzz/findings/TARGET, the growing corpus in
# build-fuzz/corpus/TARGET (seeded from fuzz/seeds/TARGET and samples/ when present).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "" ] || [ "$1" = "-h" ] || [ "$1" = "--help" ]; then
  sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
if [ "$1" = "--list" ]; then
  ls fuzz/*.cpp | xargs -n1 basename | sed 's/\.cpp$//'
  exit 0
fi
target="$1"
seconds="${2:-60}"
shift
[ $# -gt 0 ] && shift
if [ ! -f "fuzz/$target.cpp" ]; then
  echo "fuzz.sh: no target fuzz/$target.cpp" >&2
  exit 2
fi

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=alignment -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="$flags" \
  -DVORN_BUILD_FUZZ=ON -DVORN_BUILD_TESTS=OFF -DVORN_BUILD_BENCH=OFF \
  -DVORN_BUILD_DESKTOP=OFF >/dev/null
cmake --build build-fuzz --target "fuzz_$target"

corpus="build-fuzz/corpus/$target"
findings="build-fuzz/findings/$target"
mkdir -p "$corpus" "$findings"
seeds=()
[ -d "fuzz/seeds/$target" ] && seeds+=("fuzz/seeds/$target")
if [ "$target" = "project" ] && ls samples/*.PRE >/dev/null 2>&1; then
  cp -n samples/*.PRE "$corpus/" 2>/dev/null || true
fi
ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  "build-fuzz/bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$findings/" -print_final_stats=1 "$@" "$corpus" "${seeds[@]}"
