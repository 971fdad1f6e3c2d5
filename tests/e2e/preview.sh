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

# The host tells a saver that crashed as its preview ended from one that
# ended cleanly: Wine ends a broken stack by a signal, whose exit code reads
# as 0. A stand-in saver without the logo, so only its end is read here.
fake=$(winepath -w "$WENDMERE_TOOLS/PreviewFake.exe" 2>/dev/null)
# how the stand-in ends, whether its exit code must be 0
while read -r end clean; do
    note "a preview that ends: $end"
    PREVIEW_FAKE_END=$end "$W" "$WENDMERE_TOOLS/PreviewHost.exe" "$fake" 152 112 |
        tr -d '\r' >"$scratch/host.txt" || true
    grep -qx 'preview_fills_host=1' "$scratch/host.txt" && grep -qx 'saver_ended=1' "$scratch/host.txt" ||
        fail "stand-in preview ($end): $(tr '\n' ' ' <"$scratch/host.txt")"
    code=$(sed -n 's/^saver_exit=//p' "$scratch/host.txt")
    if [[ $clean == yes ]]; then
        [[ $code == 0 ]] || fail "a clean end ($end) read as $code"
    else
        [[ $code != 0 ]] || fail "a crash ($end) read as a clean end: $(tr '\n' ' ' <"$scratch/host.txt")"
    fi
done <<'CASES'
clean yes
broken-stack no
CASES

for line in "/p 12345" "/p 0" "/p" "/p:abc"; do
    note "command line '$line'"
    # shellcheck disable=SC2086
    start_saver "$dir" "$scratch/bad.log" $line
    wait_exit "$saver_pid" 10
    [[ $exit_code == 0 ]] || fail "'$line' ended with $exit_code"
done
echo "ok: preview"
