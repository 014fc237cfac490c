#!/usr/bin/env bash
# Installs the Debian packages that the build, the program, the tests and the benchmarks need,
# or only those named as arguments. Does nothing when they are all present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache lld
  qtbase5-dev qtbase5-dev-tools
  libqt5serialport5-dev libqt5serialbus5-dev libqt5serialbus5-plugins
  libqcustomplot-dev libspdlog-dev libfmt-dev libssl-dev libfftw3-dev libfontconfig-dev
  libqt5sql5-sqlite libqt5sql5-psql postgresql
  python3 python3-pyftpdlib openssl
  xvfb xauth xdotool imagemagick sqlite3 fonts-noto-cjk qttranslations5-l10n qttools5-dev-tools qttools5-dev
  desktop-file-utils
)
if [ $# -gt 0 ]; then packages=("$@"); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
