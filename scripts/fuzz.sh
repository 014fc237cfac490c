#!/usr/bin/env bash
# Builds the parser fuzz targets (clang, libFuzzer, ASan, UBSan) into build-fuzz/ (or
# $FUZZ_BUILD_DIR) and runs them.
#   scripts/fuzz.sh [--merge] [NAME|all] [SECONDS] [-- libFuzzer options]
#     fuzzes one target (fuzz/fuzz_NAME.cpp) or all of them, one after the other, for SECONDS
#     each (60; 0 for no limit, e.g. with -- -runs=N). New inputs go to a scratch directory;
#     --merge then rewrites fuzz/corpus/NAME/ as its named seeds and the fewest of the other
#     corpus and scratch inputs that reach everything they reach together. A fault or a failed check
#     ends the script with the fuzzer's report and a hex dump of the input that caused it.
#   scripts/fuzz.sh --replay
#     runs every corpus once under the sanitizers; fails on the first crash or report.
# Crashing inputs are kept in build-fuzz/artifacts/, each run's output in build-fuzz/logs/.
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
logs=$build/logs
mkdir -p "$artifacts" "$logs"

# The fuzzer's report without its progress lines, and the input it wrote, as hex.
reportFinding() {
  echo "!! $1 found a fault:"
  grep -a -v -E '^#[0-9]+ ' "$2" || true
  grep -a -o 'Test unit written to .*' "$2" | sed 's/^Test unit written to //' | while read -r unit; do
    echo "!! reproducer $unit ($(wc -c <"$unit") bytes; replay: $binary $unit):"
    od -A x -t x1z -v "$unit" | head -n 256
  done || true
}
for target in $targets; do
  corpus=$root/fuzz/corpus/$target
  mkdir -p "$corpus"
  binary=$build/bin/fuzz_$target
  if [ $replay = 1 ]; then
    echo "== replaying $target ($(ls "$corpus" | wc -l) inputs)"
    log=$logs/replay-$target.log
    if ! "$binary" -runs=0 -artifact_prefix="$artifacts/$target-" "${extra[@]}" "$corpus" >"$log" 2>&1; then
      reportFinding "$target" "$log"
      exit 1
    fi
    grep -a '^Done' "$log"
    continue
  fi
  scratch=$build/corpus/$target
  mkdir -p "$scratch"
  log=$logs/fuzz-$target.log
  # A target's dictionary (fuzz/NAME.dict: the words its format is made of), where it has one.
  dict=()
  [ -f "$root/fuzz/$target.dict" ] && dict=(-dict="$root/fuzz/$target.dict")
  echo "== fuzzing $target (${seconds}s, $(ls "$corpus" | wc -l) corpus inputs)"
  # A hang is a finding too; the limit is generous for a loaded machine.
  if ! nice -n 19 "$binary" -max_total_time="$seconds" -timeout=60 -print_final_stats=1 "${dict[@]}" \
    -artifact_prefix="$artifacts/$target-" "${extra[@]}" "$scratch" "$corpus" >"$log" 2>&1; then
    reportFinding "$target" "$log"
    exit 1
  fi
  grep -a -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 || true
  if [ $merge = 1 ]; then
    # The named seeds stay; of the inputs the fuzzer found, those that add to them are kept.
    minimal=$build/merge-$target
    rm -rf "$minimal"
    mkdir -p "$minimal"
    find "$corpus" -maxdepth 1 -type f ! -regex '.*/[0-9a-f]\{40\}' -exec cp {} "$minimal"/ \;
    "$binary" -merge=1 -artifact_prefix="$artifacts/$target-" "$minimal" "$corpus" "$scratch" \
      >"$logs/merge-$target.log" 2>&1
    rm -f "$corpus"/*
    cp "$minimal"/* "$corpus"/
    echo "   corpus now $(ls "$corpus" | wc -l) inputs"
  fi
done
