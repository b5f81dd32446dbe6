#!/usr/bin/env bash
# Renders the manual's pictures (docs/pictures/*.png) with the desktop program's offscreen
# render command. Run it after a change to the view and commit the pictures; the manual PDF
# build only reads them.
#   docs/make-pictures.sh [BUILD_DIR]      (default: build)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
vornbase="$build/bin/vornbase"
out="$root/docs/pictures"
mkdir -p "$out"
run=("$vornbase")
# A private application folder: the pictures never depend on the view file of whoever runs this.
appdir="$(mktemp -d)"
trap 'rm -rf "$appdir"' EXIT
# The render command needs an OpenGL context: use a virtual display when there is none.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  run=(xvfb-run -a -s "-screen 0 1920x1200x24" "$vornbase")
fi
sample="$root/samples/junction8.PRE"
"${run[@]}" --render "$sample" -o "$out/junction8-iso.png" --size 1200x800 --view iso --appdir "$appdir" --force
"${run[@]}" --render "$sample" -o "$out/junction8-paths.png" --size 1200x800 --view iso --paths --appdir "$appdir" --force
"${run[@]}" --render "$sample" -o "$out/junction8-simulation.png" --size 1200x800 --view iso \
  --paths --simulation --appdir "$appdir" --force
