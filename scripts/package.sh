#!/usr/bin/env bash
# Builds the Debian package vornbase_VERSION_ARCH.deb in build-package/ (a release build of the
# two programs, the manual and the machine files; no tests).
#   scripts/package.sh            then: sudo apt-get install ./build-package/vornbase_*.deb
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup-deps.sh
build=build-package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_TESTS=OFF \
  -DVORN_BUILD_BENCH=OFF -DVORN_BUILD_FUZZ=OFF -DVORN_BUILD_DESKTOP=ON
nice cmake --build "$build" -j "${JOBS:-2}"
rm -f "$build"/vornbase_*.deb
(cd "$build" && cpack -G DEB)
ls "$build"/vornbase_*.deb
