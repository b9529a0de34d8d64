#!/usr/bin/env bash
# What the built-in engine and fonts cost: Karrowen.exe with them (build/win, from `make win`) and
# without them (build/win-nocopies, built here), and the limit it must stay under.
set -euo pipefail
cd "$(dirname "$0")/.."
WIN=${KARROWEN_WIN_BUILD:-build/win}
BARE=${KARROWEN_WIN_BARE_BUILD:-build/win-nocopies}
cmake -S . -B "$BARE" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DKARROWEN_BUILTIN_COPIES=OFF >/dev/null
cmake --build "$BARE" -j "${JOBS:-2}" --target karrowen >/dev/null

size() { [ -f "$1" ] && awk -v b="$(stat -c %s "$1")" 'BEGIN {printf "%.2f MB (%d bytes)", b/1048576, b}' || echo "not built"; }
echo
echo "Built-in engine and fonts (limit 2.50 MB)"
printf '%-34s %s\n' "Karrowen.exe with them" "$(size "$WIN/Karrowen.exe")"
printf '%-34s %s\n' "Karrowen.exe without them" "$(size "$BARE/Karrowen.exe")"
if [ -f "$WIN/Karrowen.exe" ]; then
  printf '%-34s %s\n' "their cost" "$(awk -v a="$(stat -c %s "$WIN/Karrowen.exe")" -v b="$(stat -c %s "$BARE/Karrowen.exe")" \
    'BEGIN {printf "%.0f KB", (a-b)/1024}')"
fi
