#!/usr/bin/env bash
# Builds the parser fuzz targets (clang, libFuzzer, ASan, UBSan) into build-fuzz/ (or
# $FUZZ_BUILD_DIR) and runs them.
#   scripts/fuzz.sh [--merge] [NAME|all] [SECONDS] [-- libFuzzer options]
#     runs one target (fuzz/fuzz_NAME.cpp) or all of them, one after the other, for SECONDS
#     each (60; 0 for no limit, e.g. with -- -runs=N). New inputs go to a scratch directory;
#     --merge adds those that reach new code to fuzz/corpus/NAME/.
#   scripts/fuzz.sh --replay
#     runs every corpus once under the sanitizers; fails on the first crash or report.
# Crashing inputs are kept in build-fuzz/artifacts/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}

merge=0
replay=0
while [ $# -gt 0 ]; do
  case "$1" in
    --merge) merge=1; shift ;;
    --replay) replay=1; shift ;;
    *) break ;;
  esac
done
name=all
seconds=60
if [ $# -gt 0 ] && [ "$1" != "--" ]; then name=$1; shift; fi
if [ $# -gt 0 ] && [ "$1" != "--" ]; then seconds=$1; shift; fi
[ "${1:-}" = "--" ] && shift
extra=("$@")

export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DDAZI_FUZZ=ON "${launcher[@]}" >/dev/null
if [ "$name" = all ]; then
  targets=$(cd "$root/fuzz" && ls fuzz_*.cpp | sed 's/^fuzz_//; s/\.cpp$//')
else
  targets=$name
fi
cmake --build "$build" -j "$(nproc)" --target $(printf 'fuzz_%s ' $targets)

# A small quarantine and short allocation stacks: several times the executions a second, and
# a use after free is still caught within the last 16 MiB freed.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16:malloc_context_size=8}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/fuzz/lsan.supp}
artifacts=$build/artifacts
mkdir -p "$artifacts"
for target in $targets; do
  corpus=$root/fuzz/corpus/$target
  mkdir -p "$corpus"
  binary=$build/bin/fuzz_$target
  if [ $replay = 1 ]; then
    echo "== replaying $target ($(ls "$corpus" | wc -l) inputs)"
    log=$build/replay-$target.log
    if ! "$binary" -runs=0 -artifact_prefix="$artifacts/$target-" "${extra[@]}" "$corpus" >"$log" 2>&1; then
      cat "$log"
      exit 1
    fi
    grep -a '^Done' "$log"
    continue
  fi
  scratch=$build/corpus/$target
  mkdir -p "$scratch"
  echo "== fuzzing $target"
  nice "$binary" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
    "${extra[@]}" "$scratch" "$corpus"
  if [ $merge = 1 ]; then
    "$binary" -merge=1 -artifact_prefix="$artifacts/$target-" "$corpus" "$scratch"
  fi
done
