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
# mouse or press a key). Without DISPLAY it runs on an Xvfb and a Wine prefix
# of its own ($WENDMERE_CACHE/run, the prefix copied from the shared one on
# the first run; WENDMERE_CACHE=$WENDMERE_CACHE/run tools/wine.sh --env gives
# them to a script). Once the window the renderer makes (or the settings
# dialog) is up and the screen has settled, a screenshot is taken and its
# path printed; the saver is then ended as a user ends it (Escape, or OK in
# the dialog, after which preferences.raw is put back as it was), and its
# exit code is run.sh's.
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
echo "run.sh: Xvfb $DISPLAY and the Wine prefix $WINEPREFIX, run.sh's own" \
    "(WENDMERE_CACHE=$WENDMERE_CACHE tools/wine.sh --env gives the same)"

probe() { "$repo/tools/wine.sh" "$build/tests/tools/WindowProbe.exe" "$@" | tr -d '\r'; }
# same_screen A B: the top-left 800 x 600 of two screenshots is the same.
same_screen() {
    [[ $(/usr/bin/convert "$1" "$2" -crop 800x600+0+0 +repage -metric AE -compare \
        -format "%[distortion]" info: 2>/dev/null || echo 1) == 0 ]]
}
# settled_shot: a root-window screenshot into $screenshot once the screen has
# stayed the same for a second (at most 10 s), so no half-shown frame or fade
# is caught.
settled_shot() {
    local i same=0
    /usr/bin/import -window root "$screenshot"
    for ((i = 0; i < 40 && same < 4; i++)); do
        sleep 0.25
        /usr/bin/import -window root "$screenshot.next.png"
        if same_screen "$screenshot" "$screenshot.next.png"; then
            ((++same))
        else
            same=0
        fi
        mv "$screenshot.next.png" "$screenshot"
    done
}
# wait_drawn SECONDS: polls until the show has drawn something (any pixel
# of its 800 x 600 not black); false when it has not.
wait_drawn() {
    local i
    for ((i = 0; i < $1 * 4; i++)); do
        /usr/bin/import -window root "$screenshot"
        [[ $(/usr/bin/convert "$screenshot" -crop 800x600+0+0 +repage -format "%[max]" info:) == 0 ]] ||
            return 0
        sleep 0.25
    done
    return 1
}
# wait_gone SECONDS: polls until the saver has ended; false when it has not.
wait_gone() {
    local i
    for ((i = 0; i < $1 * 10; i++)); do
        kill -0 "$saver" 2>/dev/null || return 0
        sleep 0.1
    done
    return 1
}

mode=show
[[ " ${args[*]} " == *" /c"* ]] && mode=settings
[[ " ${args[*]} " == *" /p"* ]] && mode=preview
# The window the stored choice makes (as the saver reads it): 4 bytes, 0 for
# Direct3D, anything else OpenGL; a missing or shorter file means Direct3D.
kind=d3d
if [[ -f $dist/preferences.raw && $(stat -c %s "$dist/preferences.raw") -ge 4 &&
    $(od -An -tx4 -N4 "$dist/preferences.raw" | tr -d ' ') != 00000000 ]]; then
    kind=gl
fi
# OK in the settings dialog writes the selection: keep the file as it was.
keep=$build/preferences.raw.kept
rm -f "$keep"
[[ ! -f $dist/preferences.raw ]] || cp -p "$dist/preferences.raw" "$keep"

echo "run.sh: running $scr ${args[*]} on Xvfb $DISPLAY"
"$repo/tools/wine.sh" "$scr" "${args[@]}" </dev/null &
saver=$!
case $mode in
show)
    probe find "$kind" Ambergate. 20000 >/dev/null ||
        echo "run.sh: no $kind slideshow window within 20 s" >&2
    wait_drawn 10 || echo "run.sh: nothing drawn within 10 s" >&2
    settled_shot
    # The show fills the top-left 800 x 600 of the desktop.
    /usr/bin/convert "$screenshot" -crop 800x600+0+0 +repage "$screenshot"
    ;;
settings)
    probe dialog "$(winepath -w "$scr" 2>/dev/null)" 20000 >/dev/null ||
        echo "run.sh: no settings dialog within 20 s" >&2
    settled_shot
    ;;
preview)
    # A preview lives in its host's window; without one the saver ends.
    wait_gone 5 || true
    /usr/bin/import -window root "$screenshot"
    ;;
esac
echo "run.sh: screenshot $screenshot"

# End it as a user would: OK in the dialog, Escape in the show; force it
# only when that does not work.
if [[ $mode == settings ]]; then
    where=$(probe where 102 || true)
    # shellcheck disable=SC2086
    [[ -z $where ]] || xdotool mousemove $where click 1
else
    xdotool keydown Escape
fi
wait_gone 15 || true
[[ $mode == settings ]] || xdotool keyup Escape
if kill -0 "$saver" 2>/dev/null; then
    echo "run.sh: the saver did not end as a user ends it; stopping it" >&2
    kill "$saver" 2>/dev/null || true
fi
code=0
wait "$saver" || code=$?
if [[ -f $keep ]]; then
    mv -f "$keep" "$dist/preferences.raw"
else
    rm -f "$dist/preferences.raw"
fi
echo "run.sh: the saver ended with $code"
exit "$code"
