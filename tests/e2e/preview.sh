#!/usr/bin/env bash
# The preview road ("/p <window>"): inside a stand-in host window the saver
# makes its preview child over the whole client area and ends once the host
# window is gone; a number that names no window, or none at all, ends it at
# once.
source "$(dirname "$0")/saver_common.bash"

dir=$scratch/saver
make_dist "$dir"
scr=$(winepath -w "$dir/wendmere.scr" 2>/dev/null)

for size in "152 112" "100 80" "320 240"; do
    note "host client area ${size/ / x }"
    # shellcheck disable=SC2086
    "$W" "$WENDMERE_TOOLS/PreviewHost.exe" "$scr" $size | tr -d '\r' >"$scratch/host.txt" ||
        fail "preview host: $(tr '\n' ' ' <"$scratch/host.txt")"
done

for line in "/p 12345" "/p 0" "/p" "/p:abc"; do
    note "command line '$line'"
    # shellcheck disable=SC2086
    start_saver "$dir" "$scratch/bad.log" $line
    wait_exit "$saver_pid" 10
    [[ $exit_code == 0 ]] || fail "'$line' ended with $exit_code"
done
echo "ok: preview"
