#!/usr/bin/env bash
# Starts the desktop program on a sample project under a private X server and saves a PNG of
# the whole main window. The program runs with a throw-away application folder, so the
# user's own settings and default files are neither read nor changed.
#
#   scripts/screenshot-desktop.sh [PROJECT.PRE] [OUTPUT.png]
#
# Defaults: samples/junction8.PRE and screenshots/vornbase-desktop.png. Needs build/bin/vornbase
# (cmake --build build --target vornbase) and xvfb-run (scripts/setup-deps.sh installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
esac
project="${1:-samples/junction8.PRE}"
output="${2:-screenshots/vornbase-desktop.png}"
app=build/bin/vornbase
if [ ! -x "$app" ]; then
  echo "screenshot-desktop.sh: $app not found; build it with: cmake --build build --target vornbase" >&2
  exit 1
fi
if [ ! -f "$project" ]; then
  echo "screenshot-desktop.sh: project $project not found" >&2
  exit 1
fi
command -v xvfb-run >/dev/null || { echo "screenshot-desktop.sh: xvfb-run missing (scripts/setup-deps.sh)" >&2; exit 1; }
mkdir -p "$(dirname "$output")"
appdata="$(mktemp -d)"
tmp="$output.tmp.png"
trap 'rm -rf "$appdata" "$tmp"' EXIT

echo "screenshot-desktop.sh: starting $app $project under Xvfb ..."
XDG_DATA_HOME="$appdata" XDG_RUNTIME_DIR="$appdata" timeout 120 \
  xvfb-run -a -s "-screen 0 1920x1200x24" "$app" "$project" --screenshot "$tmp"
mv "$tmp" "$output"
echo "screenshot-desktop.sh: wrote $output"
