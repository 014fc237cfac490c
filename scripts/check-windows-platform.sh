#!/usr/bin/env bash
# Compiles the Windows platform files (src/platform/*_win.cpp), which no build here compiles,
# with the MinGW-w64 cross compiler: syntax, types and warnings only, nothing is linked or run.
# The object code is thrown away; it is made because some warnings (an unused function) come
# only from making it.
# Qt's headers are the host's Qt Core, the only Qt module the files use; they work out the target
# from the compiler (Q_OS_WIN), and the defines are the Windows build's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
compiler=x86_64-w64-mingw32-g++-posix
"$root/scripts/deps.sh" g++-mingw-w64-x86-64-posix qtbase5-dev pkg-config

# Qt's headers as system headers: their own warnings under MinGW are not ours to fix.
read -r -a qt_flags <<<"$(pkg-config --cflags Qt5Core | sed 's/-I/-isystem /g')"
flags=(-std=c++17 -c -o /dev/null -Wall -Wextra -Werror -DUNICODE -D_UNICODE
  -DQT_DISABLE_DEPRECATED_BEFORE=0x050F00 "${qt_flags[@]}" -I"$root/src")

cd "$root/src/platform"
failed=0
# Each need has both files: a header whose Windows half is missing links on Linux only.
for file in *_unix.cpp *_win.cpp; do
  need=${file%_*}
  for half in "${need}_unix.cpp" "${need}_win.cpp"; do
    [ -e "$half" ] || { echo "missing: src/platform/$half"; failed=1; }
  done
done
# Each file alone, so it includes what it uses, then all in one unit, as the build batches them.
export compiler
printf '%s\0' *_win.cpp | xargs -0 -n 1 -P "$(nproc)" bash -c \
  '"$compiler" "$@" || { echo "failed: src/platform/${!#}"; exit 1; }' _ "${flags[@]}" || failed=1
batch=$(mktemp --suffix=.cpp)
trap 'rm -f "$batch"' EXIT
printf '#include "%s"\n' "$PWD"/*_win.cpp >"$batch"
"$compiler" "${flags[@]}" "$batch" || { echo "failed: the Windows platform files in one unit"; failed=1; }

[ "$failed" -eq 0 ] && echo "Windows platform files: $(ls *_win.cpp | wc -l) compile for Windows"
exit "$failed"
