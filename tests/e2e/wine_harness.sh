#!/usr/bin/env bash
# The Wine runner forwards a program's arguments, stdout and stderr unchanged
# and returns its exit code, also for several programs started at once.
#
# Every script in tests/e2e/ is one ctest test, run by bash in the build folder
# with: WENDMERE_BUILD (build folder), WENDMERE_DIST (its dist/ folder),
# WENDMERE_WINE (tools/wine.sh), WENDMERE_TOOLS (helper programs built from
# tests/tools/*.cpp), WENDMERE_SOURCE (the checkout), WENDMERE_CACHE.
# Exit 0 passes; anything else fails.
set -euo pipefail

echo_exit=$WENDMERE_TOOLS/EchoExit.exe
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

code=0
"$WENDMERE_WINE" "$echo_exit" 7 "two words" /p 12345 >"$out" 2>"$err" || code=$?
[[ $code == 7 ]] || fail "exit code $code, expected 7"
expected=$'arg1=7\narg2=two words\narg3=/p\narg4=12345'
[[ $(tr -d '\r' <"$out") == "$expected" ]] || fail "stdout was: $(cat "$out")"
grep -q "to stderr" "$err" || fail "stderr was: $(cat "$err")"

# Exit codes survive when several programs run side by side.
pids=()
for c in 0 1 3 200; do
    "$WENDMERE_WINE" "$echo_exit" "$c" >/dev/null 2>&1 &
    pids+=("$!:$c")
done
for entry in "${pids[@]}"; do
    code=0
    wait "${entry%%:*}" || code=$?
    [[ $code == "${entry##*:}" ]] || fail "parallel run returned $code, expected ${entry##*:}"
done

# Scripts that drive windows get the same display and prefix.
eval "$("$WENDMERE_WINE" --env)"
[[ -n $DISPLAY && -d $WINEPREFIX ]] || fail "--env gave DISPLAY='$DISPLAY' WINEPREFIX='$WINEPREFIX'"
xdpyinfo >/dev/null 2>&1 || fail "display $DISPLAY does not answer"
echo "ok"
