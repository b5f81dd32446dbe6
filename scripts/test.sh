#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
cmake -S . -B build -G Ninja -DVORN_WERROR=ON
cmake --build build
# The desktop tests need an X server with GL: a private Xvfb with Mesa's software renderer.
xvfb-run -a -s "-screen 0 1920x1200x24" ctest --test-dir build --output-on-failure -j"$(nproc)"
scripts/check-format.sh
