#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/build.sh"
cd "$build"
# Most suites wait on a simulator, a pseudo-terminal or a pause far more than they compute (the
# whole run takes a third of a core), so four run on each core.
ctest --output-on-failure -j "$(( $(nproc) * 4 ))" "$@"
