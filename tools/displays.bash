# Sourced by tools/wine.sh and tools/run.sh (not run by itself).
#
# An Xvfb that tools/wine.sh starts for a cache carries the cache's folder
# in its root window's WENDMERE_CACHE property: a shell that ran
# `eval "$(tools/wine.sh --env)"` has such a DISPLAY, and nothing there is
# anyone's to see. Asking the display itself holds wherever the shell's
# DISPLAY came from.

# mark_xvfb DISPLAY CACHE: gives the Xvfb on DISPLAY the mark of CACHE.
mark_xvfb() {
    xprop -display "$1" -root -f WENDMERE_CACHE 8s -set WENDMERE_CACHE "$(realpath -m "$2")"
}

# xvfb_cache DISPLAY: prints the cache folder whose Xvfb DISPLAY is and
# succeeds; fails for any other display, a user's own among them.
xvfb_cache() {
    local line
    line=$(xprop -display "$1" -root WENDMERE_CACHE 2>/dev/null) || return 1
    [[ $line =~ ^WENDMERE_CACHE\(STRING\)\ =\ \"(.*)\"$ ]] || return 1
    echo "${BASH_REMATCH[1]}"
}
