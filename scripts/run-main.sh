#!/usr/bin/env bash
# The program's main job, headless: builds vornbase-cli and turns a shipped sample
# project into its outputs under out/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
cmake -S . -B build -G Ninja
cmake --build build --target vornbase-cli
mkdir -p out
appdir="$(pwd)/out/appdir"
cli=build/bin/vornbase-cli
"$cli" --appdir "$appdir" new out/prebench.PRE
"$cli" --appdir "$appdir" show out/prebench.PRE > out/prebench.txt
echo "Wrote out/prebench.PRE and out/prebench.txt"
