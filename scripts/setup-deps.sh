#!/usr/bin/env bash
# Installs every Debian package that building, testing, fuzzing and the desktop front end need.
set -euo pipefail
PKGS=(cmake ninja-build g++ make pkg-config ccache libgtest-dev libgmock-dev libbenchmark-dev
      qt6-base-dev libqt6opengl6-dev libglu1-mesa-dev xvfb xauth clang clang-format clang-tidy
      libclang-rt-14-dev admesh python3-ezdxf libcgal-dev
      libgl1-mesa-dri fonts-dejavu-core openssl
      dpkg-dev         # dpkg-shlibdeps: the .deb's library dependencies
      poppler-utils    # pdftoppm, pdftotext: the setup sheet's tests read the PDF back
      time             # /usr/bin/time: processor time and memory of the benchmark scripts
      file             # CPack's DEB generator
      help2man         # the manual pages, made from each program's --help
      lintian          # checks the .deb as Debian would (packaging/check-clean-install.sh)
      debootstrap      # the fresh Debian chroot of packaging/check-clean-install.sh
      libxml2-utils shared-mime-info libglib2.0-bin  # tests of the file types: xmllint, gio
      linuxcnc-uspace)  # its rs274 interpreter checks the LinuxCNC machine file
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
