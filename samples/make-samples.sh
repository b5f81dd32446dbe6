#!/usr/bin/env bash
# Regenerates the sample projects in this folder from the built-in defaults:
#   junction2.PRE  junction with inlets 1 (90 deg) and 7 (270 deg)
#   junction8.PRE  junction with all eight inlets (90 .. 300 deg)
#   deadend.PRE    dead end (outlet only)
#   rooftop.PRE    roof-top base with one straight channel from 180 deg
# Usage: samples/make-samples.sh [path/to/vornbase-cli]   (default: build/bin/vornbase-cli)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cli="${1:-$here/../build/bin/vornbase-cli}"
if [ ! -x "$cli" ]; then
  echo "make-samples.sh: no vornbase-cli at $cli (build first or pass its path)" >&2
  exit 2
fi
# A private application folder: the user's settings and tool files are neither read nor changed.
appdir="$(mktemp -d)"
trap 'rm -rf "$appdir"' EXIT
run() { "$cli" --quiet --appdir "$appdir" "$@"; }

make() {
  local name="$1"
  shift
  run new "$here/$name.PRE"
  [ $# -gt 0 ] && run set "$here/$name.PRE" "$@"
  echo "$name.PRE"
}

make junction2 'channel[0].enabled=1' 'channel[6].enabled=1'
make junction8 'channel[0].enabled=1' 'channel[1].enabled=1' 'channel[2].enabled=1' \
  'channel[3].enabled=1' 'channel[4].enabled=1' 'channel[5].enabled=1' \
  'channel[6].enabled=1' 'channel[7].enabled=1'
make deadend type=BT_DeadEnd
make rooftop baseShape=BS_RoofTop 'channel[3].enabled=1'
make channel type=BT_Channel baseShape=BS_RoofTop 'channel[3].enabled=1'
