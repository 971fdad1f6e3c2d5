#!/usr/bin/env bash
# Builds the shipped (i686) screensaver and runs it under Wine.
#
# Usage: tools/run.sh [saver arguments]   (default /s: the full-screen show)
#   /c  settings dialog, /p HWND preview, /s show, as Windows passes them.
# Without DISPLAY the saver runs on the harness's own Xvfb; the script prints
# how to take a screenshot of it.
# Environment: WENDMERE_BUILD_ROOT, WENDMERE_CACHE as for tools/test.sh.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$repo/tools/setup.sh"
build=${WENDMERE_BUILD_ROOT:-$repo/build}/i686
export WENDMERE_CACHE=${WENDMERE_CACHE:-$repo/build/cache}

cmake -S "$repo" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchain-i686-w64-mingw32.cmake" >/dev/null
if [[ ! -f $repo/saver/Main.cpp ]]; then
    cmake --build "$build"
    echo "run.sh: the screensaver is not there yet (no saver/Main.cpp); built the libraries and tests in $build"
    exit 0
fi
cmake --build "$build" --target dist

scr=$build/dist/wendmere.scr
if [[ -z ${DISPLAY:-} ]]; then
    eval "$("$repo/tools/wine.sh" --env)"
    echo "run.sh: running $scr ${*:-/s} on Xvfb $DISPLAY" \
        "(screenshot: DISPLAY=$DISPLAY import -window root shot.png)"
fi
exec "$repo/tools/wine.sh" "$scr" "${@:-/s}"
