#!/usr/bin/env bash
# The Debian package as a new user meets it, on clean Debian 12 systems (fresh debootstrap
# chroots):
#   1. without PACKAGE.deb: this source tree is copied into a fresh chroot, where
#      scripts/setup-deps.sh and scripts/package.sh build the package (so a missing build
#      dependency shows here);
#   2. another fresh chroot installs it with apt-get and runs the programs there:
#      --help and --version, a model exported as STL, the manual, the machine files, the
#      manual pages and the desktop program's offscreen render command under a virtual display;
#   3. lintian (Debian 12's) checks the package there: any error or warning fails.
#
#   packaging/check-clean-install.sh [PACKAGE.deb] [CHROOT_DIR]
#
# Needs root and debootstrap (scripts/setup-deps.sh installs it) and network access to the
# Debian mirror. CHROOT_DIR (default /tmp/vorn-clean-chroot) holds a minimal Debian 12, made
# when missing and copied before each use, so it stays clean for the next run. Exit code 0
# when every check passed, 2 on bad usage, otherwise the failed step's own code (it stops at
# the first). Building in the chroot is a full release build: expect the better part of an
# hour on two cores.
set -euo pipefail
usage() { sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0"; }
deb="" base=/tmp/vorn-clean-chroot
for arg in "$@"; do
  case "$arg" in
    -h | --help) usage; exit 0 ;;
    -*) echo "check-clean-install: unknown option '$arg' (see --help)" >&2; exit 2 ;;
    *.deb) deb="$(readlink -f "$arg")" ;;
    *) base="$arg" ;;
  esac
done
if [ -n "$deb" ] && [ ! -f "$deb" ]; then
  echo "check-clean-install: no package '$deb'" >&2
  exit 2
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "check-clean-install: needs root (debootstrap and chroot)" >&2
  exit 2
fi
source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if [ ! -d "$base/usr" ]; then
  command -v debootstrap >/dev/null || apt-get install -y -q --no-install-recommends debootstrap
  debootstrap --variant=minbase bookworm "$base" http://deb.debian.org/debian
  # As an installed system has them: the point releases' updates and the security archive.
  cat >"$base/etc/apt/sources.list" <<'EOF'
deb http://deb.debian.org/debian bookworm main
deb http://deb.debian.org/debian bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
EOF
fi

roots=()
cleanup() {
  for r in "${roots[@]+"${roots[@]}"}"; do
    umount "$r/proc" 2>/dev/null || true
    rm -rf "$r"
  done
}
trap cleanup EXIT
# A fresh copy of the clean system in $new (not a subshell: cleanup must know every copy).
new_root() {
  new="$(mktemp -d /tmp/vorn-clean-XXXXXX)"
  roots+=("$new")
  cp -a "$base/." "$new/"
  cp /etc/resolv.conf "$new/etc/resolv.conf"
  mount -t proc proc "$new/proc"
}
in_root() {
  local r="$1"
  shift
  chroot "$r" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 "$@"
}

if [ -z "$deb" ]; then
  echo "--- building the package from the source tree in a fresh chroot"
  new_root
  build_root="$new"
  mkdir -p "$build_root/src"
  # The tracked files as they are now (changes not yet committed included), no build trees.
  (cd "$source_dir" && git ls-files -z | tar --null -T - -cf -) | tar -xf - -C "$build_root/src"
  in_root "$build_root" apt-get update -q
  in_root "$build_root" sh -c 'cd /src && scripts/package.sh'
  deb="$(ls "$build_root"/src/build-package/vornbase_*.deb)"
  cp "$deb" /tmp/
  deb="/tmp/$(basename "$deb")"
  echo "package: $deb"
fi

new_root
root="$new"
cp "$deb" "$root/tmp/"
pkg="/tmp/$(basename "$deb")"
in_root "$root" apt-get update -q

echo "--- installing with apt-get"
in_root "$root" apt-get install -y -q "$pkg"
echo "--- --help and --version (no display)"
in_root "$root" vornbase-cli --help
in_root "$root" vornbase-cli --version
in_root "$root" vornbase --help
in_root "$root" vornbase --version
echo "--- a model as STL"
in_root "$root" vornbase-cli new /tmp/check.PRE
in_root "$root" vornbase-cli stl /tmp/check.PRE -o /tmp/check.STL
ls -l "$root/tmp/check.STL"
echo "--- manual, manual pages, copyright, changelog and machine files"
ls -l "$root/usr/share/doc/vornbase/HelpOnVORNBase.pdf" "$root/usr/share/doc/vornbase/copyright" \
  "$root/usr/share/doc/vornbase/changelog.gz" "$root/usr/share/man/man1/vornbase.1.gz" \
  "$root/usr/share/man/man1/vornbase-cli.1.gz" "$root/usr/share/vornbase/machines/"
echo "--- render command (virtual display)"
in_root "$root" apt-get install -y -q --no-install-recommends xvfb xauth
in_root "$root" xvfb-run -a -s "-screen 0 1280x1024x24" vornbase --render /tmp/check.PRE \
  -o /tmp/check.png --size 640x480 --view iso
ls -l "$root/tmp/check.png"
# Last, so that lintian's own dependencies cannot stand in for one the package lacks.
echo "--- lintian"
in_root "$root" apt-get install -y -q --no-install-recommends lintian
in_root "$root" lintian --fail-on error,warning --display-info "$pkg"
echo "clean install: all checks passed"
