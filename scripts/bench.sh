#!/usr/bin/env bash
# Builds (optimised) and runs the benchmarks; each prints its own figures.
# Usage: scripts/bench.sh [NAME...]   (names of bench/bench_*.cpp without the prefix; default: all
# but the 10-minute soaks, which run when named: scripts/bench.sh link_soak window_soak)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$root/build-release}
export BUILD_TYPE=Release
"$root/scripts/build.sh" >/dev/null

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for source in "$root"/bench/bench_*.cpp; do
    name=$(basename "$source" .cpp)
    name=${name#bench_}
    case $name in *_soak) continue ;; esac
    names+=("$name")
  done
fi
for name in "${names[@]}"; do
  echo "== $name"
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$BUILD_DIR/bin/bench_$name"
done
