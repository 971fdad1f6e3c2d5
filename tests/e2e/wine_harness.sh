#!/usr/bin/env bash
# The Wine runner forwards a program's arguments, stdout and stderr unchanged
# and returns its exit code, also for several programs started at once; a
# program that crashes with a broken stack, or is killed halfway, fails under
# it and under RunSaver, and is not run again; and GoogleTest cases that fail
# in ways a runner can take for a pass or a skip show as failed under ctest.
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

# A run that ends before its own work is done fails, even when a second run
# would pass: both helpers below exit 0 once they find their mark, so a
# runner that runs them again shows as a pass. Through RunSaver (which the
# saver's scripts start the saver with) too.
marks=$(mktemp -d)
trap 'rm -rf "$out" "$err" "$marks"' EXIT
run_saver=$WENDMERE_TOOLS/RunSaver.exe
windows_path() { echo "Z:${1//\//\\}"; }

# expect_failed WHAT CODE: the run ended non-zero and was not run again.
expect_failed() {
    [[ $2 != 0 ]] || fail "$1 reported 0; its output: $(cat "$out" "$err" | tr '\r\n' '  ')"
    ! grep -q "ran before" "$out" ||
        fail "$1 was run again; its output: $(cat "$out" "$err" | tr '\r\n' '  ')"
    echo "-- $1: ended with $2"
}

for runner in direct saver; do
    code=0
    if [[ $runner == direct ]]; then
        "$WENDMERE_WINE" "$WENDMERE_TOOLS/BrokenStack.exe" "$(windows_path "$marks/stack-$runner")" \
            >"$out" 2>"$err" || code=$?
    else
        "$WENDMERE_WINE" "$run_saver" "$(windows_path "$WENDMERE_TOOLS/BrokenStack.exe")" \
            "$(windows_path "$marks/stack-$runner")" >"$out" 2>"$err" || code=$?
    fi
    expect_failed "a broken stack ($runner)" "$code"
done

# A program that has done its work (it wrote its GoogleTest report) and then
# dies of SIGSEGV is run again, once, and the rerun is logged.
code=0
WENDMERE_RERUN_LOG=$marks/reruns.log "$WENDMERE_WINE" "$WENDMERE_TOOLS/BrokenStack.exe" \
    "$(windows_path "$marks/after-report")" --report >"$out" 2>"$err" || code=$?
[[ $code == 0 ]] || fail "a finished run that died at its end was not run again ($code): $(cat "$err")"
grep -q "ran before" "$out" || fail "the finished run was not run again: $(cat "$out")"
grep -q "wine.sh: rerun: " "$err" || fail "the rerun was not named on stderr: $(cat "$err")"
[[ $(wc -l <"$marks/reruns.log") == 1 ]] || fail "the rerun log holds: $(cat "$marks/reruns.log")"

# One whose report names a failed test is not run again: its status stands.
code=0
WENDMERE_RERUN_LOG=$marks/reruns.log "$WENDMERE_WINE" "$WENDMERE_TOOLS/BrokenStack.exe" \
    "$(windows_path "$marks/after-failed-report")" --failed-report >"$out" 2>"$err" || code=$?
expect_failed "a run with a failed test that died at its end" "$code"
[[ $(wc -l <"$marks/reruns.log") == 1 ]] || fail "the rerun log holds: $(cat "$marks/reruns.log")"

# windows_process PATTERN: the pid of the Wine process running a Windows
# program whose command line matches PATTERN (Wine names a program it
# started from Windows by its Windows path).
windows_process() {
    local pid
    for pid in $(pgrep -f "$1"); do
        [[ $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null) == Z:* ]] && echo "$pid" && return 0
    done
    return 1
}

# Killed in the middle of its work, as a timeout or the kernel's OOM killer
# would: once it has written its mark (at most 60 s), SIGKILL.
for runner in direct saver; do
    mark=$marks/killed-$runner
    if [[ $runner == direct ]]; then
        "$WENDMERE_WINE" "$WENDMERE_TOOLS/KilledHalfway.exe" "$(windows_path "$mark")" \
            >"$out" 2>"$err" &
    else
        "$WENDMERE_WINE" "$run_saver" "$(windows_path "$WENDMERE_TOOLS/KilledHalfway.exe")" \
            "$(windows_path "$mark")" >"$out" 2>"$err" &
    fi
    started=$!
    for ((i = 0; i < 600; i++)); do
        [[ -e $mark ]] || ! kill -0 "$started" 2>/dev/null && break
        sleep 0.1
    done
    [[ -e $mark ]] || fail "KilledHalfway ($runner) did not start its work within 60 s: $(cat "$err")"
    victim=
    for ((i = 0; i < 100 && ${#victim} == 0; i++)); do
        if [[ $runner == direct ]]; then
            # The Wine loader wine.sh started.
            victim=$(pgrep -P "$started" -f KilledHalfway.exe | head -1) || true
        else
            victim=$(windows_process "KilledHalfway\.exe.*${marks##*/}") || true
        fi
        [[ -n $victim ]] || sleep 0.1
    done
    [[ -n $victim ]] || fail "no process of KilledHalfway ($runner) to kill"
    kill -KILL "$victim"
    code=0
    wait "$started" || code=$?
    expect_failed "a program killed halfway ($runner)" "$code"
done

# RunSaver hands on the code of a program that exits by itself, and the
# low byte of the exception code (0xc0000005) of one that crashes, as
# wine.sh does for a crash run directly.
# program, its argument (- for none), the exit code expected
while read -r program argument expected; do
    arguments=()
    [[ $argument == - ]] || arguments=("$argument")
    for runner in direct saver; do
        code=0
        if [[ $runner == direct ]]; then
            "$WENDMERE_WINE" "$WENDMERE_TOOLS/$program.exe" "${arguments[@]}" \
                </dev/null >"$out" 2>"$err" || code=$?
        else
            "$WENDMERE_WINE" "$run_saver" "$(windows_path "$WENDMERE_TOOLS/$program.exe")" \
                "${arguments[@]}" </dev/null >"$out" 2>"$err" || code=$?
        fi
        [[ $code == "$expected" ]] ||
            fail "$program ($runner) ended with $code, expected $expected: $(cat "$err")"
    done
done <<'CASES'
EchoExit 0 0
EchoExit 7 7
NullRead - 5
CASES

# A crash whose run still ends with status 0, as Wine's crash handling now
# and then lets one end under load, is a crash: Wine's own line for an
# unhandled exception stands against the status.
code=0
"$WENDMERE_WINE" "$WENDMERE_TOOLS/UnhandledButZero.exe" </dev/null >"$out" 2>"$err" || code=$?
[[ $code == 5 ]] || fail "a crash that ended with status 0 reported $code, expected 5: $(cat "$err")"
grep -q "wine: Unhandled page fault" "$err" || fail "Wine's crash line was not forwarded: $(cat "$err")"

# GoogleTest cases that fail in ways a runner can mistake for a pass or a
# skip (tests/faults), registered as every test program's cases are and run
# by ctest in their own folder: each shows as failed, and is not run again
# ("ran before" marks a second run), while a real skip shows as skipped and
# a pass as passed. A case a second run would pass keeps its mark in $marks.
# Their reruns go to a log of the script's own: they are no reruns of the
# build's tests, which tools/test.sh counts.
faults=$WENDMERE_BUILD/tests/faults/ctest
WENDMERE_FAULT_MARKS=$(windows_path "$marks")
export WENDMERE_FAULT_MARKS
code=0
(cd "$faults/HarnessFaults" && WENDMERE_RERUN_LOG=$marks/reruns.log ctest --output-on-failure --timeout 120) >"$out" 2>&1 || code=$?
declare -A outcome
while read -r name result; do
    outcome[$name]=$result
done < <(sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) [. ]*(\*\*\*)?([A-Za-z]+).*/\1 \3/p' "$out")
wrong=()
# case, the outcome ctest must show
while read -r name expected; do
    got=${outcome[HarnessFaults.$name]:-none}
    echo "-- $name: $got"
    [[ $got == "$expected" ]] || wrong+=("$name showed as $got, expected $expected")
done <<'CASES'
SetUpFails.First Failed
SetUpFails.Second Failed
SkipThenCrash.NullWriteAtExit Failed
SkipThenCrash.BrokenStackAtExit Failed
Messages.FailureNamesASkip Failed
Ways/EndsItself.WithStatusZero/0 Failed
Ways/EndsItself.WithStatusZero/1 Failed
Ways/EndsItself.WithStatusZero/2 Failed
Ways/EndsItself.WithStatusZero/3 Failed
TearDownFails.CasePasses Failed
EnvironmentFails.CasePasses Failed
CrashLineThenSignal.AtExit Failed
RealSkip.Skips Skipped
Passes.Passes Passed
CASES
((${#wrong[@]} == 0)) || fail "$(printf '%s; ' "${wrong[@]}")ctest printed: $(cat "$out")"
! grep -q "ran before" "$out" || fail "a failed case was run again; ctest printed: $(cat "$out")"
[[ $code != 0 ]] || fail "ctest ended 0 with failed cases"

# A test program that ends with status 0 before main lists no test: its
# run fails, rather than passing with none.
code=0
(cd "$faults/ExitBeforeMain" && ctest --output-on-failure --timeout 120) >"$out" 2>&1 || code=$?
[[ $code != 0 ]] || fail "a test program that listed no test passed; ctest printed: $(cat "$out")"
echo "-- a test program that ends before main: ctest ended with $code"

# A test list that names no test fails too; and under WENDMERE_SKIP_STATUS
# a program that ends with that status itself is not taken for a skip.
code=0
"$WENDMERE_WINE" "$WENDMERE_BUILD/tests/faults/HarnessFaults.exe" --gtest_list_tests \
    --gtest_filter=NoSuchSuite.* </dev/null >"$out" 2>"$err" || code=$?
[[ $code != 0 ]] || fail "a test list naming no test ended 0: $(cat "$out" "$err")"
code=0
WENDMERE_SKIP_STATUS=77 "$WENDMERE_WINE" "$echo_exit" 77 </dev/null >"$out" 2>"$err" || code=$?
[[ $code == 1 ]] || fail "a program's own skip status came out as $code, expected 1: $(cat "$err")"

# Scripts that drive windows get the same display and prefix.
eval "$("$WENDMERE_WINE" --env)"
[[ -n $DISPLAY && -d $WINEPREFIX ]] || fail "--env gave DISPLAY='$DISPLAY' WINEPREFIX='$WINEPREFIX'"
xdpyinfo >/dev/null 2>&1 || fail "display $DISPLAY does not answer"
echo "ok"
