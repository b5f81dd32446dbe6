#!/usr/bin/env bash
# The program's main job, headless: builds vornbase-cli and turns the shipped 8-inlet sample
# junction into G-code (Calculate Milling + Post Process), plus its STL, simulated stock and
# wire-cut DXF contours (the channel contour of the plain-channel sample), and the program
# check of the G-code with its deviation maps, all under out/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
cmake -S . -B build -G Ninja
cmake --build build --target vornbase-cli
mkdir -p out
appdir="$(pwd)/out/appdir"
cli=(build/bin/vornbase-cli --appdir "$appdir")
sample=samples/junction8.PRE
"${cli[@]}" mill "$sample" -o out/junction8.NC --metric --force
# The program check of what was just written, with a deviation map per layer.
for nc in out/junction8\ \[*\].NC; do
  "${cli[@]}" verify "$nc" --project "$sample" --metric --map "${nc%.NC}-check.png" --force
done
"${cli[@]}" stl "$sample" -o out/junction8.STL --force
"${cli[@]}" simulate "$sample" -o out/junction8-simulated.STL --force
"${cli[@]}" dxf prebench "$sample" -o out/junction8-prebench.DXF --metric --force
"${cli[@]}" dxf channel samples/channel.PRE -o out/channel-contour.DXF --metric --force
echo "Outputs in out/:"
ls -l out | grep -v appdir
