#!/usr/bin/env bash
# The program's main job, headless: builds vornbase-cli and turns the shipped 8-inlet sample
# junction into its outputs under out/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
cmake -S . -B build -G Ninja
cmake --build build --target vornbase-cli
mkdir -p out
appdir="$(pwd)/out/appdir"
cli=build/bin/vornbase-cli
sample=samples/junction8.PRE
"$cli" --appdir "$appdir" show "$sample" > out/junction8.txt
"$cli" --appdir "$appdir" stl "$sample" -o out/junction8.STL --force
echo "Wrote out/junction8.txt and out/junction8.STL"
