#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR). Used by run.sh, test.sh, bench.sh and
# package.sh. Arguments go to the build (--target NAME builds only that).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/deps.sh"
# ccache makes rebuilds cheap; paths relative to the checkout (and no build-directory hash in
# the debug info) let every checkout of the tree share one cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# What ccache needs to cache files built with precompiled headers.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
# A file's hash comes from the compiler's own dependency list, and each header's hash is kept
# between calls: otherwise every file ran the preprocessor once more and hashed its 100-250 MB
# header set anew, which made a first build (an empty cache) two fifths slower than none.
export CCACHE_DEPEND=${CCACHE_DEPEND:-1}
export CCACHE_INODECACHE=${CCACHE_INODECACHE:-1}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build "$build" -j "$(nproc)" "$@"
