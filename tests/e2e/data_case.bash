# One case of data for one renderer (sourced after saver_common.bash with
# renderer=0 for Direct3D or 1 for OpenGL): a fresh dist copy, the saver
# started on it and its first screen taken, and its end on Escape.

kind=$([[ $renderer == 0 ]] && echo d3d || echo gl)

# fresh NAME: a new dist copy for one case, $scratch/NAME, with the renderer
# set; sets dir.
fresh() {
    dir=$scratch/$1
    make_dist "$dir"
    set_renderer "$dir" "$renderer"
}

# run_case NAME: starts the saver in $dir, takes a screenshot to
# $scratch/NAME.png and leaves it running as $run; first_frame is the
# seconds from the start to its first drawn frame.
run_case() {
    note "$kind: $1"
    local started=$SECONDS
    start_saver "$dir" "$scratch/$1.log"
    run=$saver_pid
    wait_slideshow "$kind"
    first_frame=$((SECONDS - started))
    local drawn
    drawn=$(now_ns)
    drawn_shot "$scratch/$1.png"
    stays_alive "$run" "$1: the saver ended by itself" "$drawn"
}

# end_case NAME [SECONDS]: Escape ends the saver with 0, within SECONDS of
# the press when given (a saver busy with a file would answer late).
end_case() {
    local pressed=$SECONDS
    hold_escape "$run"
    wait_exit "$run" 15
    [[ $exit_code == 0 ]] || fail "$1: ended with $exit_code"
    [[ -z ${2:-} ]] || ((SECONDS - pressed <= $2)) ||
        fail "$1: ended $((SECONDS - pressed)) s after Escape, more than $2 s"
}
