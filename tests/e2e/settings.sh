#!/usr/bin/env bash
# The settings dialog ("/c"): its template, its layout on screen, the stored
# choice selected when it opens, OK writing preferences.raw, Escape doing
# nothing, and the web-address button opening the address through the shell
# (a stand-in xdg-open records it; no site is opened).
source "$(dirname "$0")/saver_common.bash"

dir=$scratch/saver
make_dist "$dir"
scr=$(winepath -w "$dir/wendmere.scr" 2>/dev/null)

# The shell hands web addresses to xdg-open: record them instead.
mkdir -p "$scratch/bin"
cat >"$scratch/bin/xdg-open" <<SH
#!/bin/sh
echo "\$@" >>"$scratch/opened.txt"
SH
chmod +x "$scratch/bin/xdg-open"
export PATH=$scratch/bin:$PATH

value() { sed -n "s/^$1=//p" "$2" | head -1; }
expect() { # expect KEY VALUE FILE
    [[ $(value "$1" "$3") == "$2" ]] || fail "$1 is '$(value "$1" "$3")', expected '$2'"
}

note "the template"
probe template "$scr" >"$scratch/template.txt"
expect extended 0 "$scratch/template.txt"
expect style 0x90c000c0 "$scratch/template.txt" # popup, visible, caption, modal frame, set font
expect exstyle 0x00000000 "$scratch/template.txt"
expect rect 0,0,250,150 "$scratch/template.txt"
expect items 4 "$scratch/template.txt"
expect menu "" "$scratch/template.txt"
expect class "" "$scratch/template.txt"
expect caption "Wendmere screensaver" "$scratch/template.txt"
expect font "8,MS Sans Serif" "$scratch/template.txt"
expect item0 '116 class=STATIC style=0x50020000 exstyle=0x00000000 rect=10,10,210,8 text="Renderer :"' "$scratch/template.txt"
expect item1 '137 class=COMBOBOX style=0x50200003 exstyle=0x00000000 rect=10,20,160,150 text=""' "$scratch/template.txt"
expect item2 '102 class=BUTTON style=0x50010001 exstyle=0x00000000 rect=120,50,50,16 text="OK"' "$scratch/template.txt"
expect item3 '107 class=BUTTON style=0x50010001 exstyle=0x00000000 rect=5,50,90,16 text="www.ambergate.example"' "$scratch/template.txt"

# run_dialog STORED SELECTED WRITTEN [PICK]: opens the dialog with
# preferences.raw holding STORED (- for none), checks the selection, picks
# entry PICK when given, presses OK and checks the bytes written.
run_dialog() {
    local stored=$1 selected=$2 written=$3 pick=${4:-}
    note "stored $stored: selection $selected, OK writes $written"
    if [[ $stored == - ]]; then
        rm -f "$dir/preferences.raw"
    else
        set_renderer "$dir" "$stored"
    fi
    start_saver "$dir" "$scratch/dialog.log" /c
    local run=$saver_pid
    probe dialog "$scr" 20000 >"$scratch/dialog.txt" || fail "no settings dialog within 20 s"
    expect selection "$selected" "$scratch/dialog.txt"
    if [[ -n $pick ]]; then
        probe select "$pick"
    fi
    xdotool mousemove $(probe where 102) click 1
    wait_exit "$run" 15
    [[ $exit_code == 0 ]] || fail "the dialog road ended with $exit_code"
    [[ $(od -An -tx1 "$dir/preferences.raw" | tr -d ' \n') == "$written" ]] ||
        fail "preferences.raw holds $(od -An -tx1 "$dir/preferences.raw")"
}

run_dialog - 0 00000000
run_dialog 1 1 01000000
run_dialog 5 -1 ffffffff
run_dialog 0 0 01000000 1

# unwritable ANSWER: preferences.raw is a folder, so no file of that name
# can be made; OpenGL and OK tell so over the dialog, which is answered with
# ANSWER (retry: back to the dialog, then OK again with the file writable;
# cancel: closed, nothing stored).
unwritable() {
    note "preferences.raw cannot be written: $1"
    rm -f "$dir/preferences.raw"
    mkdir "$dir/preferences.raw"
    start_saver "$dir" "$scratch/dialog.log" /c
    local run=$saver_pid
    probe dialog "$scr" 20000 >"$scratch/dialog.txt" || fail "no settings dialog within 20 s"
    probe select 1
    xdotool mousemove $(probe where 102) click 1
    probe message 10000 >"$scratch/message.txt" ||
        fail "OK said nothing of the file it could not write (the saver is $(running "$run" && echo running || echo gone))"
    expect caption "Wendmere screensaver" "$scratch/message.txt"
    [[ $(value text "$scratch/message.txt") == *"OpenGL (Faster and smoother)"*"could not be saved"* ]] ||
        fail "the message says '$(value text "$scratch/message.txt")'"
    if [[ $1 == retry ]]; then
        probe answer 4
        stays_alive "$run" "Retry closed the dialog"
        probe dialog "$scr" 5000 >"$scratch/dialog.txt" || fail "the dialog is gone after Retry"
        expect selection 1 "$scratch/dialog.txt"
        rmdir "$dir/preferences.raw"
        xdotool mousemove $(probe where 102) click 1
        wait_exit "$run" 15
        [[ $(od -An -tx1 "$dir/preferences.raw" | tr -d ' \n') == 01000000 ]] ||
            fail "preferences.raw holds $(od -An -tx1 "$dir/preferences.raw")"
    else
        probe answer 2
        wait_exit "$run" 15
        [[ -d $dir/preferences.raw ]] || fail "Cancel stored something"
        rmdir "$dir/preferences.raw"
    fi
    [[ $exit_code == 0 ]] || fail "the dialog road ended with $exit_code"
}

unwritable retry
unwritable cancel

note "layout, Escape, the web-address button"
set_renderer "$dir" 0
start_saver "$dir" "$scratch/dialog.log" /c
run=$saver_pid
probe dialog "$scr" 20000 >"$scratch/dialog.txt" || fail "no settings dialog within 20 s"
for key in width height left top; do
    expect "$key" "$(value "expected_$key" "$scratch/dialog.txt")" "$scratch/dialog.txt"
done
expect popup 1 "$scratch/dialog.txt"
expect caption 1 "$scratch/dialog.txt"
expect sysmenu 0 "$scratch/dialog.txt"
expect controls 4 "$scratch/dialog.txt"
for i in 0 1 2 3; do
    grep -q "^control$i=.* placed=1" "$scratch/dialog.txt" || fail "control $i misplaced: $(grep "^control$i=" "$scratch/dialog.txt")"
done
expect entries 2 "$scratch/dialog.txt"
expect entry0 "Direct 3D (More compatible)" "$scratch/dialog.txt"
expect entry1 "OpenGL (Faster and smoother)" "$scratch/dialog.txt"
expect focus 102 "$scratch/dialog.txt"

# focus_becomes ID: the dialog's focus is on control ID within 10 s.
focus_becomes() {
    local i
    for ((i = 0; i < 50; i++)); do
        probe dialog "$scr" 1000 >"$scratch/dialog.txt" || true
        [[ $(value focus "$scratch/dialog.txt") == "$1" ]] && return 0
        sleep 0.2
    done
    return 1
}

# Escape and then Tab: once Tab has moved the focus from OK on, the dialog
# took the Escape before it and is still there.
xdotool mousemove $(probe where 116) click 1
xdotool key Escape
xdotool key Tab
focus_becomes 107 || fail "Tab after Escape left the focus on $(value focus "$scratch/dialog.txt")"
stays_alive "$run" "Escape closed the dialog"

probe click 107
for _ in $(seq 50); do
    [[ -s $scratch/opened.txt ]] && break
    sleep 0.2
done
[[ $(cat "$scratch/opened.txt" 2>/dev/null) == http://www.ambergate.example* ]] ||
    fail "the web-address button opened '$(cat "$scratch/opened.txt" 2>/dev/null)'"
# The click is answered when the button's handling is done; the dialog then
# still takes keys.
xdotool key Tab
focus_becomes 102 || fail "the web-address button closed the dialog"
stays_alive "$run" "the web-address button closed the dialog"

xdotool mousemove $(probe where 102) click 1
wait_exit "$run" 15
[[ $exit_code == 0 ]] || fail "the dialog road ended with $exit_code"
echo "ok: settings dialog"
