#!/usr/bin/env bash
# Installs a built package on a clean Debian 12 (a fresh debootstrap chroot) with apt-get, as a
# user would, and runs the programs there: vornbase-cli --help, a model exported as STL, and
# the desktop program's offscreen render command under a virtual display.
#   packaging/check-clean-install.sh build-package/vornbase_*.deb [CHROOT_DIR]
# Needs root and debootstrap; CHROOT_DIR (default /tmp/vorn-clean-chroot) is made when missing
# and copied before use, so it stays clean for the next run.
set -euo pipefail
deb="$(readlink -f "$1")"
base="${2:-/tmp/vorn-clean-chroot}"
if [ ! -d "$base/usr" ]; then
  command -v debootstrap >/dev/null || apt-get install -y -q --no-install-recommends debootstrap
  debootstrap --variant=minbase bookworm "$base" http://deb.debian.org/debian
fi
root="$(mktemp -d /tmp/vorn-install-XXXXXX)"
cleanup() {
  umount "$root/proc" 2>/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT
cp -a "$base/." "$root/"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
cp "$deb" "$root/tmp/"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  DEBIAN_FRONTEND=noninteractive "$@"; }
in_root apt-get update -q
in_root apt-get install -y -q "/tmp/$(basename "$deb")"
echo "--- vornbase-cli --help"
in_root vornbase-cli --help
echo "--- a model as STL"
in_root vornbase-cli new /tmp/check.PRE
in_root vornbase-cli stl /tmp/check.PRE -o /tmp/check.STL
ls -l "$root/tmp/check.STL"
echo "--- help file and machine files"
ls -l "$root/usr/lib/vornbase/HelpOnVORNBase.pdf" "$root/usr/share/vornbase/machines/"
echo "--- render command (virtual display)"
in_root apt-get install -y -q --no-install-recommends xvfb xauth
in_root xvfb-run -a -s "-screen 0 1280x1024x24" vornbase --render /tmp/check.PRE \
  -o /tmp/check.png --size 640x480 --view iso
ls -l "$root/tmp/check.png"
echo "clean install: all checks passed"
