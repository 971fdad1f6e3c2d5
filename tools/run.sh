#!/usr/bin/env bash
# Builds the shipped (i686) screensaver and runs it from its dist folder under
# Wine.
#
# Usage: tools/run.sh [--renderer d3d|gl] [--screenshot FILE] [/s | /c | /p [HWND]]
#        tools/run.sh --env
#   saver arguments as Windows passes them: /s (default) the full-screen
#   show, /c the settings dialog, /p HWND the preview in that window. /p
#   alone first runs the preview in a host window of another process, as
#   Windows does, and prints what the tests' PreviewHost found there; then,
#   as Wine shows nothing one process draws in another's window, it runs
#   the preview with the desktop window for its host, which Wine shows (the
#   logo at the desktop's top-left; the screenshot is that 152 x 112). The
#   options may come before or after the saver's arguments.
#   --renderer  writes dist/preferences.raw first (d3d 0, gl 1), as the
#               settings dialog would; without it the stored choice stays.
#   --screenshot FILE  where the headless screenshot goes (default
#               <build>/screenshot.png).
#   --env       prints the "export DISPLAY=... WINEPREFIX=..." line of
#               run.sh's own Xvfb and Wine prefix (starting them), for
#               eval "$(tools/run.sh --env)"; builds nothing.
#
# With DISPLAY set to a display of the user's, the saver runs there until it
# ends (move the mouse or press a key; the preview until Enter is pressed).
# A DISPLAY that is the project's own Xvfb (after eval "$(tools/wine.sh
# --env)") is no one's to see: run.sh says so and runs headless. Headless it
# runs on an Xvfb and a Wine prefix of its own ($WENDMERE_CACHE/run, the
# prefix copied from the shared one on the first run). Once the window the
# renderer makes (or the settings dialog, or the preview) is up and the
# screen has settled, a screenshot is taken and its path printed; the saver
# is then ended as a user ends it (Escape, OK in the dialog, after which
# preferences.raw is put back as it was; the preview is closed), and its
# exit code is run.sh's.
# Environment: WENDMERE_BUILD_ROOT, WENDMERE_CACHE as for tools/test.sh.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=displays.bash
source "$repo/tools/displays.bash"
usage() {
    echo "usage: tools/run.sh [--renderer d3d|gl] [--screenshot FILE] [/s | /c | /p [HWND]]" >&2
    echo "       tools/run.sh --env" >&2
    exit 2
}
renderer=
screenshot=
args=()
while (($#)); do
    case $1 in
    --renderer)
        (($# >= 2)) || usage
        renderer=$2
        shift 2
        ;;
    --screenshot)
        (($# >= 2)) || usage
        screenshot=$2
        shift 2
        ;;
    --env)
        (($# == 1 && ${#args[@]} == 0)) || usage
        export WENDMERE_CACHE=${WENDMERE_CACHE:-$repo/build/cache}/run
        mkdir -p "$WENDMERE_CACHE"
        unset DISPLAY
        exec "$repo/tools/wine.sh" --env
        ;;
    -h | --help)
        sed -n '2,/^set -e/p' "${BASH_SOURCE[0]}" | sed '$d; s/^# \{0,1\}//' >&2
        exit 2
        ;;
    -*)
        echo "run.sh: unknown option $1" >&2
        usage
        ;;
    *)
        args+=("$1")
        shift
        ;;
    esac
done
((${#args[@]})) || args=(/s)
[[ ${args[0]} == /* ]] || {
    echo "run.sh: '${args[0]}' is no saver argument" >&2
    usage
}
case $renderer in
"" | d3d | gl) ;;
*)
    echo "run.sh: --renderer takes d3d or gl" >&2
    usage
    ;;
esac
mode=show
case ${args[0],,} in
/c*) mode=settings ;;
/p*) mode=preview ;;
esac
# /p alone: a host window of run.sh's own; /p with a window: the saver as given.
host=
[[ $mode != preview || ${args[*]} != /[pP] ]] || host=1

"$repo/tools/setup.sh"
build=${WENDMERE_BUILD_ROOT:-$repo/build}/i686
export WENDMERE_CACHE=${WENDMERE_CACHE:-$repo/build/cache}

cmake -S "$repo" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchain-i686-w64-mingw32.cmake" >/dev/null
cmake --build "$build" --target dist WindowProbe PreviewHost

dist=$build/dist
scr=$dist/wendmere.scr
case $renderer in
d3d) printf '\0\0\0\0' >"$dist/preferences.raw" ;;
gl) printf '\1\0\0\0' >"$dist/preferences.raw" ;;
esac

probe() { "$repo/tools/wine.sh" "$build/tests/tools/WindowProbe.exe" "$@" | tr -d '\r'; }

# check_host: the preview road as Windows takes it, in a host window of
# another process (client area 152 x 112, the preview's size in Windows' own
# settings), by the tests' PreviewHost: its report is printed; fails when a
# check failed.
check_host() {
    echo "run.sh: the preview in a host window (tests/tools/PreviewHost):"
    "$repo/tools/wine.sh" "$build/tests/tools/PreviewHost.exe" \
        "$(winepath -w "$scr" 2>/dev/null)" 152 112 </dev/null | tr -d '\r' >"$marks/host.txt" || true
    sed 's/^/run.sh:   /' "$marks/host.txt"
    grep -q '^result=ok' "$marks/host.txt"
}
# start_preview: the saver's preview with the desktop window as its host,
# into $saver. Wine shows nothing one process draws in another's window (the
# host above stays white), but it shows a preview the desktop hosts: the
# saver's own painting, the logo at the top-left of a black desktop.
start_preview() {
    echo "run.sh: Wine shows nothing one process draws in another's window, so the preview" \
        "to look at has the desktop window for its host: the logo at the desktop's top-left"
    "$repo/tools/wine.sh" "$scr" /p "$(probe desktop)" </dev/null &
    saver=$!
    probe find THEPREVIEW "my preview" 20000 >/dev/null ||
        echo "run.sh: no preview window within 20 s" >&2
}
marks=$(mktemp -d "${TMPDIR:-/tmp}/wendmere-run.XXXXXX")
trap 'rm -rf "$marks"' EXIT

if [[ -n ${DISPLAY:-} ]] && owner=$(xvfb_cache "$DISPLAY"); then
    echo "run.sh: DISPLAY $DISPLAY is not a display of yours but the Xvfb of the Wine cache" \
        "$owner (from tools/wine.sh --env), which no one sees: running headless instead"
    unset DISPLAY
fi
if [[ -n ${DISPLAY:-} ]]; then
    case $mode in
    show) echo "run.sh: showing $scr ${args[*]} on your display $DISPLAY; it runs until you" \
        "move the mouse or press a key (unset DISPLAY for a headless run with a screenshot)" ;;
    settings) echo "run.sh: the settings dialog on your display $DISPLAY; it stays until you" \
        "close it (unset DISPLAY for a headless run with a screenshot)" ;;
    preview) echo "run.sh: the preview ${args[*]} on your display $DISPLAY" ;;
    esac
    [[ -n $host ]] || exec "$repo/tools/wine.sh" "$scr" "${args[@]}"
    hosted=0
    check_host || hosted=$?
    start_preview
    read -r -p "run.sh: press Enter to end the preview " || true
    probe close THEPREVIEW "my preview" || true
    code=0
    wait "$saver" || code=$?
    echo "run.sh: the saver ended with $code"
    ((hosted == 0)) || {
        echo "run.sh: the preview host's checks failed (see its lines above)" >&2
        exit $((code ? code : 1))
    }
    exit "$code"
fi

# Headless: a display and prefix of its own, so no test's window covers it.
export WENDMERE_CACHE=$WENDMERE_CACHE/run
mkdir -p "$WENDMERE_CACHE"
eval "$("$repo/tools/wine.sh" --env)"
screenshot=${screenshot:-$build/screenshot.png}
screenshot=$(realpath -m "$screenshot")
mkdir -p "$(dirname "$screenshot")"
echo "run.sh: Xvfb $DISPLAY and the Wine prefix $WINEPREFIX, run.sh's own" \
    "(eval \"\$(tools/run.sh --env)\" gives them to a shell)"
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

hosted=0
if [[ -n $host ]]; then
    check_host || hosted=$?
    start_preview
else
    echo "run.sh: running $scr ${args[*]} on Xvfb $DISPLAY"
    "$repo/tools/wine.sh" "$scr" "${args[@]}" </dev/null &
    saver=$!
fi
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
    if [[ -n $host ]]; then
        settled_shot
        # The preview's picture, as large as in Windows' own settings.
        /usr/bin/convert "$screenshot" -crop 152x112+0+0 +repage "$screenshot"
    else
        # A preview lives in its host's window; one named that is not on
        # this desktop ends the saver.
        wait_gone 5 || true
        /usr/bin/import -window root "$screenshot"
    fi
    ;;
esac
echo "run.sh: screenshot $screenshot"

# End it as a user would: OK in the dialog, Escape in the show, the preview
# closed; force it only when that does not work.
case $mode in
settings)
    where=$(probe where 102 || true)
    # shellcheck disable=SC2086
    [[ -z $where ]] || xdotool mousemove $where click 1
    ;;
preview) [[ -z $host ]] || probe close THEPREVIEW "my preview" || true ;;
show) xdotool keydown Escape ;;
esac
wait_gone 15 || true
[[ $mode != show ]] || xdotool keyup Escape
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
if ((hosted)); then
    echo "run.sh: the preview host's checks failed (see its lines above)" >&2
    exit $((code ? code : 1))
fi
exit "$code"
