#!/usr/bin/env bash
# Builds the shipped (i686) screensaver and runs it from its dist folder under
# Wine.
#
# Usage: tools/run.sh [--renderer d3d|gl] [--screenshot FILE] [saver arguments]
#   saver arguments as Windows passes them: /s (default) the full-screen
#   show, /c the settings dialog, /p HWND the preview.
#   --renderer  writes dist/preferences.raw first (d3d 0, gl 1), as the
#               settings dialog would; without it the stored choice stays.
#   --screenshot FILE  where the headless screenshot goes (default
#               <build>/screenshot.png).
#
# With DISPLAY set the saver runs on that display until it ends (move the
# mouse or press a key). Without DISPLAY it runs on an Xvfb of its own (a
# Wine prefix under $WENDMERE_CACHE/run, made on the first run), a screenshot
# is taken after a few seconds, its path printed, and the saver is ended.
# Environment: WENDMERE_BUILD_ROOT, WENDMERE_CACHE as for tools/test.sh.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
renderer=
screenshot=
while [[ $# -gt 0 ]]; do
    case $1 in
    --renderer)
        renderer=${2:?--renderer needs d3d or gl}
        shift 2
        ;;
    --screenshot)
        screenshot=${2:?--screenshot needs a file}
        shift 2
        ;;
    *) break ;;
    esac
done
args=("${@:-/s}")

"$repo/tools/setup.sh"
build=${WENDMERE_BUILD_ROOT:-$repo/build}/i686
export WENDMERE_CACHE=${WENDMERE_CACHE:-$repo/build/cache}

cmake -S "$repo" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchain-i686-w64-mingw32.cmake" >/dev/null
cmake --build "$build" --target dist WindowProbe

dist=$build/dist
scr=$dist/wendmere.scr
case $renderer in
"") ;;
d3d) printf '\0\0\0\0' >"$dist/preferences.raw" ;;
gl) printf '\1\0\0\0' >"$dist/preferences.raw" ;;
*)
    echo "run.sh: --renderer takes d3d or gl" >&2
    exit 2
    ;;
esac

if [[ -n ${DISPLAY:-} ]]; then
    exec "$repo/tools/wine.sh" "$scr" "${args[@]}"
fi

# Headless: a display and prefix of its own, so no test's window covers it.
export WENDMERE_CACHE=$WENDMERE_CACHE/run
mkdir -p "$WENDMERE_CACHE"
eval "$("$repo/tools/wine.sh" --env)"
screenshot=${screenshot:-$build/screenshot.png}
screenshot=$(realpath -m "$screenshot")
mkdir -p "$(dirname "$screenshot")"

echo "run.sh: running $scr ${args[*]} on Xvfb $DISPLAY"
"$repo/tools/wine.sh" "$scr" "${args[@]}" </dev/null &
saver=$!
slideshow=1
[[ " ${args[*]} " == *" /c"* || " ${args[*]} " == *" /p"* ]] && slideshow=0
if ((slideshow)); then
    probe() { "$repo/tools/wine.sh" "$build/tests/tools/WindowProbe.exe" "$@" >/dev/null; }
    probe find d3d Ambergate. 20000 || probe find gl Ambergate. 5000 || true
fi
sleep 4
if ((slideshow)); then
    # The show fills the top-left 800 x 600 of the desktop.
    /usr/bin/import -window root -crop 800x600+0+0 +repage "$screenshot"
else
    /usr/bin/import -window root "$screenshot"
fi
echo "run.sh: screenshot $screenshot"

# End it as a user would; force it only when that does not work.
xdotool key Escape
for _ in $(seq 50); do
    kill -0 "$saver" 2>/dev/null || break
    sleep 0.2
done
if kill -0 "$saver" 2>/dev/null; then
    kill "$saver" 2>/dev/null || true
fi
code=0
wait "$saver" || code=$?
echo "run.sh: the saver ended with $code"
