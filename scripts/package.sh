#!/usr/bin/env bash
# Builds the Debian package into build/ (the window, dazirarav-cli, module-sim, the desktop entry
# and icon, the udev rule for USB adapters; dependencies from dpkg-shlibdeps), checks it
# (tests/package/check-package.sh) and prints its path. Install it with
#   sudo apt-get install ./build/dazirarav_<version>_amd64.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/build.sh" --target DAZIrarav dazirarav-cli module-sim
rm -f "$build"/dazirarav_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/dazirarav_*.deb)
bash "$root/tests/package/check-package.sh" "$deb" >&2
echo "$deb"
