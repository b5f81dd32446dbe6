#!/usr/bin/env bash
# Wall time and peak memory of 'vornbase-cli mill' on the 8-inlet sample: one block, and the
# same part cut into three block layers. Usage: scripts/bench-mill.sh [build dir]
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
cp "$sample" "$work/one.PRE"
cp "$sample" "$work/three.PRE"
run set "$work/three.PRE" blockThickness="${THREE_LAYER_THICKNESS:-60}"
measure() {
  local name="$1" project="$2"
  /usr/bin/time -v "$cli" --quiet --appdir "$work/app" mill "$project" -o "$work/$name.NC" \
    --metric --force 2> "$work/$name.time" > "$work/$name.files"
  local wall peak
  wall=$(grep "Elapsed (wall clock)" "$work/$name.time" | awk '{print $NF}')
  peak=$(grep "Maximum resident set size" "$work/$name.time" | awk '{print $NF}')
  printf '%-12s wall %s  peak %d MB  files %d\n' "$name" "$wall" $((peak / 1024)) \
    "$(wc -l < "$work/$name.files")"
}
measure one-block "$work/one.PRE"
measure three-layers "$work/three.PRE"
