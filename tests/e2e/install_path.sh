#!/usr/bin/env bash
# The saver installed where the 8-bit file calls cannot name its folder as
# it is: a folder whose path is just past the 259 characters of the 8-bit
# module name, and folders named in Cyrillic and in Chinese. From each it
# must show its own pictures and text on both renderers and end with 0
# within a few seconds of Escape; from the long path nothing may be read
# from or written to another folder, the settings dialog's choice included.
source "$(dirname "$0")/saver_common.bash"
renderer=0 # set again for each case below
source "$(dirname "$0")/data_case.bash"

quick=5
quote='Every folder has a name of its own.'
dist_scr=$(winepath -w "$WENDMERE_PROGRAM" 2>/dev/null)

# fill DIR COLOUR: one picture and one quotation.
fill() {
    add_picture "$1" 1 "$2"
    printf '%s\tTester\r\n' "$quote" >"$1/data/quotes.txt"
}

# shows NAME: the case's screen has its picture (red), its quotation and
# the web-address line. The first drawn screen may be caught in a cross-fade
# on a loaded machine, which dims the picture: the screen is taken again
# until a fixture picture fills its centre, and that one must be red.
shows() {
    wait_new_picture "$scratch/$1.png" none 20 || fail "$1: no picture within 20 s"
    [[ $picture == red ]] || fail "$1: shows the $picture picture, not its own"
    check_picture "$scratch/$1.png" red
    check_quotation "$scratch/$1.png" 210 200 590 # the box of a 400 x 300 picture
    check_address "$scratch/$1.png"
}

for folder in "Пользователь" "张伟"; do
    for renderer in 0 1; do
        kind=$([[ $renderer == 0 ]] && echo d3d || echo gl)
        fresh "$folder-$kind/Saver"
        fill "$dir" red
        run_case "$folder-$kind/Saver"
        shows "$folder-$kind/Saver"
        end_case "$folder-$kind/Saver" $quick
    done
done

# The install folder's path, as Windows names it, ends 3 characters past the
# 259 that the 8-bit module name holds: the cut falls inside the install
# folder's own name, and the folder above it is where a cut name leads.
root=$scratch/long
mkdir -p "$root"
install=$root
length=$(winepath -w "$root" 2>/dev/null | tr -d '\r\n' | wc -c)
letters=(a b c d e f g h)
for ((i = 0; length + 61 + 11 < 262; i++)); do
    install+=/$(printf "%060d" 0 | tr 0 "${letters[i]}")
    length=$((length + 61))
done
install+=/$(printf "%0$((262 - length - 1))d" 0 | tr 0 z)
# (winepath cuts such a path itself; below the root the names are the same.)
(($(winepath -w "$root" 2>/dev/null | tr -d '\r\n' | wc -c) + ${#install} - ${#root} == 262)) ||
    fail "the long install folder is not 262 characters long"
above=$(dirname "$install")

# Decoys where a cut name leads: another picture and the other renderer.
make_dist "$above"
fill "$above" blue
make_dist "$install"
fill "$install" red

# Everything in the tree but the install folder, to see that nothing changes.
outside() {
    find "$root" -path "$install" -prune -o -printf '%p %s %T@\n' | sort
}
outside >"$scratch/outside.before"

# start_long LOG ARGS...: Wine starts no program from such a path through
# CreateProcess (RunSaver), so the saver is started by its Unix path.
start_long() {
    local log=$1
    shift
    "$W" "$install/wendmere.scr" "$@" </dev/null >"$log" 2>&1 &
    saver_pid=$!
    saver_pids+=("$saver_pid")
    saver_started[$saver_pid]=$SECONDS
    saver_log[$saver_pid]=$log
}

note "long path: /c"
set_renderer "$install" 0
set_renderer "$above" 0
start_long "$scratch/long-dialog.log" /c
run=$saver_pid
# The template is the dist's own: the probe cannot load a program from the
# long path either.
probe dialog "$dist_scr" 20000 >"$scratch/dialog.txt" || fail "no settings dialog within 20 s"
probe select 1
xdotool mousemove $(probe where 102) click 1
# Where the choice could not be stored, the dialog says so and stays open.
if probe message 3000 >"$scratch/message.txt" 2>/dev/null; then
    fail "the choice was not stored: $(sed -n 's/^text=//p' "$scratch/message.txt")"
fi
wait_exit "$run" 15
[[ $exit_code == 0 ]] || fail "long path /c: ended with $exit_code"
[[ $(od -An -tx1 "$install/preferences.raw" | tr -d ' \n') == 01000000 ]] ||
    fail "the install folder's preferences.raw holds $(od -An -tx1 "$install/preferences.raw")"
[[ $(od -An -tx1 "$above/preferences.raw" | tr -d ' \n') == 00000000 ]] ||
    fail "preferences.raw above the install folder was written"

for renderer in 0 1; do
    kind=$([[ $renderer == 0 ]] && echo d3d || echo gl)
    name=long-$kind
    note "long path: /s, $kind"
    # The decoy above names the other renderer: the window's kind tells
    # which file was read.
    set_renderer "$install" "$renderer"
    set_renderer "$above" $((1 - renderer))
    outside >"$scratch/outside.before"
    start_long "$scratch/$name.log" /s
    run=$saver_pid
    wait_slideshow "$kind"
    drawn=$(now_ns)
    drawn_shot "$scratch/$name.png"
    stays_alive "$run" "$name: the saver ended by itself" "$drawn"
    shows "$name"
    end_case "$name" $quick
    outside >"$scratch/outside.after"
    diff "$scratch/outside.before" "$scratch/outside.after" >&2 ||
        fail "$name: something outside the install folder changed"
done
echo "ok: install paths"
