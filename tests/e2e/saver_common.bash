# Shared by the screensaver's end-to-end scripts (sourced, not a test itself).
#
# Each script gets a Wine prefix and an Xvfb display of its own, under
# $WENDMERE_CACHE/e2e/<script>, so that its pointer moves and key presses reach
# only the saver it started, and no other test's window covers it. The first
# run makes the prefix (about 30 s); later runs reuse it.
#
# The saver runs from a scratch copy of the dist folder whose data/ the script
# fills with small fixtures: solid-colour pictures of known sizes and a short
# quotations file. Every wait is for a sign that a step happened (a window,
# a picture, a change on the screen, a process that ended), with a bound;
# an alive check after a sign holds for a set span from it (stays_alive).

set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
note() { echo "-- $*"; }

: "${WENDMERE_PROGRAM:?}" "${WENDMERE_FONT:?}" "${WENDMERE_WINE:?}" "${WENDMERE_TOOLS:?}" "${WENDMERE_CACHE:?}"

e2e_name=$(basename "$0" .sh)
export WENDMERE_CACHE=$WENDMERE_CACHE/e2e/$e2e_name
mkdir -p "$WENDMERE_CACHE"
W=$WENDMERE_WINE
eval "$("$W" --env)"
# The virtual desktop is the project's 1024 x 768: larger than the saver's
# 800 x 600, so the saver changes the display mode, as on most screens. A
# prefix that an earlier run gave another size gets this one back.
desktops='HKCU\Software\Wine\Explorer\Desktops'
if ! wine reg query "$desktops" /v Default 2>/dev/null | tr -d '\r' | grep -q '1024x768$'; then
    wine reg add "$desktops" /v Default /d 1024x768 /f >/dev/null 2>&1
    "$W" --stop
    unset DISPLAY # the stopped Xvfb's; a fresh one comes with the restart
    eval "$("$W" --env)"
fi
CONVERT=/usr/bin/convert
IMPORT=/usr/bin/import
[[ -x $CONVERT && -x $IMPORT ]] || fail "ImageMagick (package imagemagick) is missing"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/wendmere-e2e.XXXXXX")
saver_pids=()
declare -A saver_started saver_log
cleanup() {
    local pid
    for pid in "${saver_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    # The prefix is this script's own: stopping its wineserver ends any saver
    # a failed check left behind, so the next run starts clean.
    "$W" --stop >/dev/null 2>&1 || true
    if [[ -n ${WENDMERE_E2E_KEEP:-} ]]; then
        echo "kept $scratch" >&2
    else
        rm -rf "$scratch"
    fi
}
trap cleanup EXIT

# Fixture pictures: colour name, width, height, r g b.
declare -A pic_size pic_rgb
pic_size=([red]=400x300 [green]=300x200 [blue]=500x360 [white]=200x150 [teal]=2400x1800)
pic_rgb=([red]="220 40 40" [green]="40 200 60" [blue]="40 60 220" [white]="235 235 235" [teal]="30 110 120")

# make_dist DIR: the program and font the build lays out in dist, with an
# empty data/images. The build's own copies: the dist folder is the user's
# to change, so its font or pictures may not be the shipped ones.
make_dist() {
    local dir=$1
    mkdir -p "$dir/data/images"
    cp "$WENDMERE_PROGRAM" "$dir/wendmere.scr"
    cp "$WENDMERE_FONT" "$dir/data/myriad.ttf"
}

# add_picture DIR NUMBER COLOUR: data/images/NUMBER.jpg, a solid picture.
add_picture() {
    local rgb
    read -r -a rgb <<<"${pic_rgb[$3]}"
    "$CONVERT" -size "${pic_size[$3]}" "xc:rgb(${rgb[0]},${rgb[1]},${rgb[2]})" -quality 95 \
        "$1/data/images/$2.jpg"
}

# set_renderer DIR 0|1|-: writes preferences.raw (- removes it).
set_renderer() {
    if [[ $2 == - ]]; then
        rm -f "$1/preferences.raw"
    else
        printf "\\x$(printf %02x "$2")\\0\\0\\0" >"$1/preferences.raw"
    fi
}

probe() { "$W" "$WENDMERE_TOOLS/WindowProbe.exe" "$@" | tr -d '\r'; }

# start_saver DIR LOG [ARGS...]: starts the saver in the background; sets
# saver_pid.
start_saver() {
    local dir=$1 log=$2
    shift 2
    "$W" "$WENDMERE_TOOLS/RunSaver.exe" "$(winepath -w "$dir/wendmere.scr" 2>/dev/null)" "$@" \
        </dev/null >"$log" 2>&1 &
    saver_pid=$!
    saver_pids+=("$saver_pid")
    saver_started[$saver_pid]=$SECONDS
    saver_log[$saver_pid]=$log
}

running() { kill -0 "$1" 2>/dev/null; }

# alive PID MESSAGE: when the saver PID has ended, fails with MESSAGE, its
# exit code, how long it ran and the end of what it printed.
alive() {
    running "$1" && return 0
    local code=0
    wait "$1" || code=$?
    echo "-- the saver ended with exit code $code, $((SECONDS - ${saver_started[$1]:-0})) s" \
        "after its start; the end of its output (${saver_log[$1]}):" >&2
    tail -n 30 "${saver_log[$1]}" >&2 || true
    fail "$2"
}

# Seconds an alive check holds after the sign it follows: a saver that took
# the input before the sign as its end is gone well within them.
alive_span=2

# now_ns: the time, for stays_alive's SINCE.
now_ns() { date +%s%N; }

# stays_alive PID MESSAGE [SINCE]: the saver PID keeps running until
# $alive_span s after SINCE (now_ns at the sign; default now, for a sign the
# caller has just seen); fails as alive does when it ends before.
stays_alive() {
    local end=$((${3:-$(now_ns)} + alive_span * 1000000000))
    while (($(now_ns) < end)); do
        alive "$1" "$2"
        sleep 0.1
    done
    alive "$1" "$2"
}

# hold_escape PID...: holds Escape down until one of the savers PID... ends
# (at most 15 s), then lets it go: the slideshow reads the key's state once
# a frame, so a press shorter than a frame would go unseen.
hold_escape() {
    local i pid
    xdotool keydown Escape
    for ((i = 0; i < 150; i++)); do
        for pid in "$@"; do
            running "$pid" || break 2
        done
        sleep 0.1
    done
    xdotool keyup Escape
}

# wait_exit PID SECONDS: sets exit_code, or fails when it does not end in
# time. (Not in a subshell: only this shell can wait for its children.)
wait_exit() {
    local pid=$1 limit=$(($2 * 10)) i
    for ((i = 0; i < limit; i++)); do
        if ! running "$pid"; then
            exit_code=0
            wait "$pid" || exit_code=$?
            return 0
        fi
        sleep 0.1
    done
    fail "process $pid still running after $2 s"
}

# wait_slideshow KIND(d3d|gl): the slideshow window is up and has drawn (at
# most 20 s): until it draws, its loop takes no input, and pointer moves made
# before would reach it as one.
wait_slideshow() {
    probe find "$1" "Ambergate." 20000 >/dev/null || fail "no $1 slideshow window within 20 s"
    wait_drawn "$scratch/drawn.png" 80 || note "nothing drawn within 20 s"
}

# wait_drawn FILE TRIES: screenshots into FILE, a quarter second apart, until
# the saver has drawn something, a picture at the centre or the web-address
# line; false if it has not after TRIES.
wait_drawn() {
    local i
    for ((i = 0; i < $2; i++)); do
        "$IMPORT" -window root "$1"
        if [[ $(colour_at "$1" 400 300) != black ]] || (($(bright_pixels "$1" 5 570 300 28 90) > 40)); then
            return 0
        fi
        sleep 0.25
    done
    return 1
}

# wait_new_picture FILE BEFORE SECONDS: screenshots into FILE, a quarter
# second apart, until a fixture picture other than BEFORE fills the centre;
# sets picture to its name; false when none has within SECONDS.
wait_new_picture() {
    local i
    for ((i = 0; i < $3 * 4; i++)); do
        "$IMPORT" -window root "$1"
        picture=$(colour_at "$1" 400 300)
        [[ -v "pic_size[$picture]" && $picture != "$2" ]] && return 0
        sleep 0.25
    done
    return 1
}

# same_screen FILE OTHER: the saver's 800 x 600 is the same in both.
same_screen() {
    [[ $("$CONVERT" "$1" "$2" -crop 800x600+0+0 +repage -metric AE -compare \
        -format "%[distortion]" info: 2>/dev/null || echo 1) == 0 ]]
}

# wait_change FILE SECONDS: screenshots, a quarter second apart, until the
# saver's 800 x 600 differs from FILE, which then holds the new screen; false
# when it has not changed within SECONDS.
wait_change() {
    local i
    for ((i = 0; i < $2 * 4; i++)); do
        sleep 0.25
        "$IMPORT" -window root "$1.next.png"
        if ! same_screen "$1" "$1.next.png"; then
            mv "$1.next.png" "$1"
            return 0
        fi
    done
    rm -f "$1.next.png"
    return 1
}

# shot FILE: the whole X screen (the saver fills its top-left 800 x 600),
# once it has stayed the same for a second, so that no half-shown first
# frame, fade or display change is read: on a loaded machine a fade's frames
# can come more than a quarter second apart. (A hold lasts thousands of
# frames.)
shot() {
    local i same=0 settled
    "$IMPORT" -window root "$1"
    for ((i = 0; i < 60; i++)); do
        sleep 0.25
        "$IMPORT" -window root "$1.next.png"
        settled=0
        same_screen "$1" "$1.next.png" && settled=1
        mv "$1.next.png" "$1"
        if ((settled)); then
            ((++same < 4)) || return 0
        else
            same=0
        fi
    done
    note "the screen did not settle; using the last screenshot"
}

# drawn_shot FILE: waits (at most 10 s) until the saver has drawn something,
# a picture at the centre or the web-address line, then takes a settled
# screenshot: a window that is up may not have drawn its first frame yet.
drawn_shot() {
    wait_drawn "$1" 40 || true
    shot "$1"
}

# pixel FILE X Y: "r g b".
pixel() {
    "$CONVERT" "$1" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info:
}

# near "r g b" "r g b" [TOLERANCE]: true when every channel is within TOLERANCE.
near() {
    local a b t=${3:-12} i
    read -r -a a <<<"$1"
    read -r -a b <<<"$2"
    for i in 0 1 2; do
        ((a[i] - b[i] <= t && b[i] - a[i] <= t)) || return 1
    done
}

# colour_at FILE X Y: the fixture colour's name at a pixel, "black" or "other".
colour_at() {
    local p name
    p=$(pixel "$1" "$2" "$3")
    near "$p" "0 0 0" 8 && { echo black; return; }
    for name in "${!pic_rgb[@]}"; do
        near "$p" "${pic_rgb[$name]}" && { echo "$name"; return; }
    done
    echo other
}

# bright_pixels FILE X Y W H LEVEL: pixels of the area whose every channel is
# at least LEVEL (white text; half-alpha white for LEVEL about 100).
bright_pixels() {
    "$CONVERT" "$1" -crop "${4}x${5}+${2}+${3}" +repage -channel RGB -separate \
        -evaluate-sequence min -threshold "$(($6 * 100 / 255))%" -format "%[fx:int(mean*w*h+0.5)]" info:
}

# check_picture FILE NAME: picture NAME shown alone, centred on 800 x 600.
check_picture() {
    local file=$1 name=$2 w h left top right bottom
    w=${pic_size[$name]%x*}
    h=${pic_size[$name]#*x}
    left=$(((800 - w) / 2))
    top=$(((600 - h) / 2))
    right=$((left + w))
    bottom=$((top + h))
    [[ $(colour_at "$file" $((left + 3)) $((bottom - 4))) == "$name" ]] || fail "$name: not inside its bottom-left corner"
    [[ $(colour_at "$file" $((right - 4)) $((bottom - 4))) == "$name" ]] || fail "$name: not inside its bottom-right corner"
    [[ $(colour_at "$file" $((left - 3)) $((bottom - 4))) == black ]] || fail "$name: reaches past its left edge"
    [[ $(colour_at "$file" $((right + 2)) $((bottom - 4))) == black ]] || fail "$name: reaches past its right edge"
    [[ $(colour_at "$file" 400 $((bottom + 2))) == black ]] || fail "$name: reaches past its bottom edge"
    [[ $(colour_at "$file" 400 $((top - 3))) == black ]] || fail "$name: reaches past its top edge"
}

# check_quotation FILE LEFT TOP RIGHT: white text in the first line of a
# quote box.
check_quotation() {
    local n
    n=$(bright_pixels "$1" "$2" "$3" $(($4 - $2)) 28 200)
    ((n > 40)) || fail "no quotation text in the box at $2,$3 ($n bright pixels)"
}

# check_address FILE: the half-alpha web-address line at the bottom left.
check_address() {
    local n
    n=$(bright_pixels "$1" 5 570 300 28 90)
    ((n > 40)) || fail "no web-address line at 5,570 ($n pixels)"
}
