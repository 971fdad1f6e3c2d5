#!/usr/bin/env bash
# tools/wine.sh tells the Xvfb of a cache from a display of the user's: a
# shell that took one cache's display (eval "$(tools/wine.sh --env)") gives
# a second cache a display of its own, so input meant for one cache's
# programs never reaches the other's, while a display of the user's is kept;
# and --stop ends the desktops of the caches nested in a cache too.
set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# The caches here are this script's own, not the desktop ctest lent it.
unset CTEST_RESOURCE_GROUP_0_DESKTOPS DISPLAY
base=$WENDMERE_CACHE/e2e/wine_displays
first=$base/first
second=$base/second
mkdir -p "$first/run" "$second"
marks=$(mktemp -d)
userx=
cleanup() {
    local c
    for c in "$first" "$second"; do
        WENDMERE_CACHE=$c "$WENDMERE_WINE" --stop >/dev/null 2>&1 || true
    done
    [[ -z $userx ]] || kill "$userx" 2>/dev/null || true
    rm -rf "$marks"
}
trap cleanup EXIT

# display_of CACHE: the DISPLAY that CACHE's --env gives from this shell.
display_of() {
    WENDMERE_CACHE=$1 "$WENDMERE_WINE" --env | sed -n 's/^export DISPLAY=\([^ ]*\) .*/\1/p'
}

eval "$(WENDMERE_CACHE=$first "$WENDMERE_WINE" --env)"
first_display=$DISPLAY
[[ -n $first_display ]] || fail "no display for the first cache"
second_display=$(display_of "$second")
[[ -n $second_display && $second_display != "$first_display" ]] ||
    fail "the second cache took the first cache's display $first_display (it got '$second_display')"
[[ $(display_of "$first") == "$first_display" ]] ||
    fail "the first cache left its own display $first_display"
echo "-- first cache on $first_display, second on $second_display"

# run.sh's question: is DISPLAY a cache's Xvfb (and whose)?
# shellcheck source=../../tools/displays.bash
source "$WENDMERE_SOURCE/tools/displays.bash"
[[ $(xvfb_cache "$first_display") == "$(realpath -m "$first")" ]] ||
    fail "$first_display is not known as the first cache's Xvfb"

# A display of the user's (an Xvfb that no cache started) is used as given.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$marks/displayfd" 2>/dev/null &
userx=$!
for ((i = 0; i < 100; i++)); do
    [[ -s $marks/displayfd ]] && break
    sleep 0.1
done
user_display=:$(tr -d '[:space:]' <"$marks/displayfd")
[[ $user_display != : ]] || fail "the stand-in for a user's display did not start within 10 s"
! xvfb_cache "$user_display" >/dev/null || fail "$user_display is taken for a cache's Xvfb"
[[ $(DISPLAY=$user_display display_of "$second") == "$user_display" ]] ||
    fail "the second cache did not take the user's display $user_display"
echo "-- a user's display $user_display is kept"

# --stop on a cache ends the desktop of one nested in it (run.sh's run/).
WENDMERE_CACHE=$first/run "$WENDMERE_WINE" --env >/dev/null
nested=$(cat "$first/run/wine/supervisor.pid")
kill -0 "$nested" 2>/dev/null || fail "the nested cache's desktop did not start"
WENDMERE_CACHE=$first "$WENDMERE_WINE" --stop
for ((i = 0; i < 150 && ${#nested}; i++)); do
    kill -0 "$nested" 2>/dev/null || nested=
    sleep 0.1
done
[[ -z $nested ]] || fail "--stop left the nested cache's desktop running 15 s later"
echo "ok: wine displays"
