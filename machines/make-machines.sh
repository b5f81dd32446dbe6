#!/usr/bin/env bash
# Builds the shipped machine files (.MAC) from the header and tail texts beside this script:
# for every NAME.header / NAME.tail pair, NAME.MAC in OUTDIR. The record comes from the
# program itself (vornbase-cli machine-file, then vornbase-cli set), so the files always match
# the format the program reads.
#   machines/make-machines.sh path/to/vornbase-cli OUTDIR
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 VORNBASE-CLI OUTDIR" >&2
  exit 2
fi
cli="$1"
out="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mkdir -p "$out"

# A text file as the escaped value 'set' takes: CR LF line ends, backslashes doubled.
escaped() {
  local text
  text="$(sed -e 's/\\/\\\\/g' -e 's/$/\\r\\n/' "$1" | tr -d '\n')"
  printf '%s' "$text"
}

for header in "$here"/*.header; do
  name="$(basename "$header" .header)"
  tail="$here/$name.tail"
  [ -f "$tail" ] || { echo "$0: $tail is missing" >&2; exit 1; }
  tmp="$out/$name.MAC.tmp"
  "$cli" machine-file "$tmp"
  "$cli" set "$tmp" "macHeader=$(escaped "$header")" "macTail=$(escaped "$tail")"
  mv -f "$tmp" "$out/$name.MAC"
done
