#!/usr/bin/env bash
# Wall time, CPU time and peak memory of 'vornbase-cli mill' on the 8-inlet sample as shipped
# (279.4 mm high: two blocks), with an 8" outlet (one block), and cut into three layers.
# Usage: scripts/bench-mill.sh [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cli="$build/bin/vornbase-cli"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
run() { "$cli" --quiet --appdir "$work/app" "$@"; }
sample=samples/junction8.PRE
if [ ! -f "$sample" ]; then
  sample="$work/junction8.PRE"
  run new "$sample"
  run set "$sample" 'channel[0].enabled=1' 'channel[1].enabled=1' 'channel[2].enabled=1' \
    'channel[3].enabled=1' 'channel[4].enabled=1' 'channel[5].enabled=1' \
    'channel[6].enabled=1' 'channel[7].enabled=1'
fi
cp "$sample" "$work/sample.PRE"
cp "$sample" "$work/one.PRE"
cp "$sample" "$work/three.PRE"
run set "$work/one.PRE" outletDiameter=203.2
run set "$work/three.PRE" blockThickness=111.76
measure() {
  local name="$1" project="$2"
  /usr/bin/time -v "$cli" --quiet --appdir "$work/app" mill "$project" -o "$work/$name.NC" \
    --metric --force 2> "$work/$name.time" > "$work/$name.files"
  local wall user sys peak
  wall=$(grep "Elapsed (wall clock)" "$work/$name.time" | awk '{print $NF}')
  user=$(grep "User time" "$work/$name.time" | awk '{print $NF}')
  sys=$(grep "System time" "$work/$name.time" | awk '{print $NF}')
  peak=$(grep "Maximum resident set size" "$work/$name.time" | awk '{print $NF}')
  printf '%-13s wall %s  cpu %s+%s s  peak %d MB  files %d\n' "$name" "$wall" "$user" "$sys" \
    $((peak / 1024)) "$(wc -l < "$work/$name.files")"
}
measure sample "$work/sample.PRE"
measure one-block "$work/one.PRE"
measure three-layers "$work/three.PRE"
