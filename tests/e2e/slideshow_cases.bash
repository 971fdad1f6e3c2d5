# The slideshow's cases for one renderer (sourced after saver_common.bash
# with renderer=0 for Direct3D or 1 for OpenGL).

kind=$([[ $renderer == 0 ]] && echo d3d || echo gl)
dir=$scratch/saver
make_dist "$dir"
add_picture "$dir" 1 red
add_picture "$dir" 2 green
add_picture "$dir" 3 blue
printf 'Still water runs deep.\tProverb\r\nA second quotation.\tAnonymous\r\n' >"$dir/data/quotes.txt"
set_renderer "$dir" "$renderer"

# The top-left corner of picture NAME's quote box: "left top right".
quote_box() {
    local w=${pic_size[$1]%x*} h=${pic_size[$1]#*x} left
    left=$(((800 - w) / 2 + 10))
    echo "$left $(((600 - h) / 2 + 50)) $((w + left - 20))"
}

note "$kind: first frame, exit rules that keep it running, 't'"
xdotool mousemove 400 300
start_saver "$dir" "$scratch/run1.log"
run=$saver_pid
wait_slideshow "$kind"
# The first picture fades in: wait (at most 10 s) until a fixture picture's
# own colour fills the centre.
for ((i = 0; i < 20; i++)); do
    drawn_shot "$scratch/first.png"
    first=$(colour_at "$scratch/first.png" 400 300)
    [[ -v "pic_size[$first]" ]] && break
    sleep 0.5
done
[[ -v "pic_size[$first]" ]] || fail "the centre of the first frame is $first, not a fixture picture"
check_picture "$scratch/first.png" "$first"
check_quotation "$scratch/first.png" $(quote_box "$first")
check_address "$scratch/first.png"
[[ $(colour_at "$scratch/first.png" 795 5) == black ]] || fail "the screen outside the picture is not black"

# Input is handled in order: once a 't' typed after some input has brought
# the next picture, the saver has handled that input too. From that sign on
# it must stay up for a set span.
# next_after MESSAGE: types 't' and waits (at most 20 s) for a fixture picture
# other than $shown; sets shown to it.
next_after() {
    xdotool type t
    if ! wait_new_picture "$scratch/step.png" "$shown" 20; then
        alive "$run" "$1"
        fail "$1: no new picture within 20 s of a 't' (the centre shows $picture)"
    fi
    shown=$picture
    stays_alive "$run" "$1"
}
shown=$first

# Small moves, measured between two movement events, never add up. (The
# moves are spaced so that each is an event of its own.)
for _ in 1 2 3 4 5 6; do
    xdotool mousemove_relative -- 2 2
    sleep 0.15
done
xdotool mousemove_relative -- 5 5
next_after "small pointer moves ended the saver"
# Buttons, the wheel and keys that type no character.
xdotool click 1
xdotool click 3
xdotool click 4
xdotool click 5
xdotool key shift F5 Left ctrl
next_after "a click, the wheel or a key without a character ended the saver"

# 't' brings the next picture (slot 0's), 20 frames later, alone with its
# quotation.
shot "$scratch/next.png"
next=$(colour_at "$scratch/next.png" 400 300)
[[ $next == "$shown" ]] || fail "after 't' the settled centre shows $next, not $shown"
check_picture "$scratch/next.png" "$next"
check_quotation "$scratch/next.png" $(quote_box "$next")

# Any other character ends it.
xdotool type a
wait_exit "$run" 15
[[ $exit_code == 0 ]] || fail "ended by a character with exit code $exit_code"

note "$kind: a long pointer move ends it"
start_saver "$dir" "$scratch/run2.log"
run=$saver_pid
wait_slideshow "$kind"
# A jump is measured from the pointer's place at the previous movement event
# the saver handled; on a busy machine the first jumps may all be taken as
# that one. Jump back and forth until it ends (15 s at most).
for ((jump = 0; jump < 50; jump++)); do
    running "$run" || break
    xdotool mousemove_relative -- $((jump % 2 ? -30 : 30)) 0
    sleep 0.3
done
wait_exit "$run" 15
[[ $exit_code == 0 ]] || fail "ended by the pointer with exit code $exit_code"

note "$kind: Escape ends it; a second start"
start_saver "$dir" "$scratch/run3.log"
run=$saver_pid
wait_slideshow "$kind"
start_saver "$dir" "$scratch/second.log"
second=$saver_pid
if [[ $kind == d3d ]]; then
    # A Direct3D slideshow titled "Ambergate." is found: the second ends at once.
    wait_exit "$second" 10
    [[ $exit_code == 0 ]] || fail "the second start returned $exit_code"
    stays_alive "$run" "the first slideshow ended when the second started"
    second=
else
    # An OpenGL slideshow has another window class: a second one runs, with
    # a window of its own.
    if ! "$W" "$WENDMERE_TOOLS/CountWindows.exe" gl "Ambergate." 2 20000 >/dev/null; then
        alive "$second" "a second slideshow beside an OpenGL one did not run"
        fail "no second OpenGL slideshow window within 20 s"
    fi
    stays_alive "$second" "a second slideshow beside an OpenGL one did not run"
fi
# Escape, held until a slideshow ends, ends whichever slideshow has the
# keyboard; a second press ends the other one when there are two.
for _ in 1 2; do
    pids=()
    running "$run" && pids+=("$run")
    [[ -n $second ]] && running "$second" && pids+=("$second")
    ((${#pids[@]} > 0)) || break
    hold_escape "${pids[@]}"
done
wait_exit "$run" 15
[[ $exit_code == 0 ]] || fail "ended by Escape with exit code $exit_code"
if [[ -n $second ]]; then
    wait_exit "$second" 15
    [[ $exit_code == 0 ]] || fail "the second slideshow ended with exit code $exit_code"
fi
echo "ok: $kind slideshow"
