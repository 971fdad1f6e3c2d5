#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, in the project's own Wine
# prefix, on a display without a window manager; forwards stdout/stderr and
# returns the program's exit code. ctest runs every test program through it.
#
# Usage:
#   tools/wine.sh PROGRAM [ARGS...]  run PROGRAM (a .exe or .scr; 32- or 64-bit)
#   tools/wine.sh --env              print "export DISPLAY=... WINEPREFIX=..." for
#                                    scripts that drive windows (xdotool, import)
#   tools/wine.sh --stop             stop this cache's wineserver and Xvfb, and
#                                    those of the caches nested in it (run.sh's
#                                    run/, the tests' desktops/ and e2e/)
#
# Environment:
#   WENDMERE_CACHE      folder holding the prefix (wine/prefix). Default: the
#                       one recorded in PROGRAM's build folder (CMakeCache.txt),
#                       else <repo>/build/cache. A folder nested in another
#                       cache gets a hard-link copy of that cache's prefix.
#   CTEST_RESOURCE_GROUP_0_DESKTOPS  set by ctest: the desktop (id:N) the test
#                       holds; its prefix is <cache>/desktops/N, a hard-link
#                       copy of <cache>'s own (made first if need be).
#   DISPLAY             used when set (use one display per cache), unless it
#                       is the Xvfb of another cache (a shell that ran that
#                       cache's --env): that one is left to its own cache. When
#                       unset, one Xvfb (1024x768x24) is started per cache and
#                       lives as long as the wineserver.
#   WENDMERE_WINE_IDLE  seconds the wineserver, desktop and Xvfb stay after
#                       the last program ends (default 120).
#   WENDMERE_RERUN_LOG  file each rerun (see below) is appended to; default
#                       wine-reruns.log in PROGRAM's build folder.
#   WENDMERE_SKIP_STATUS  status (1-255) for a GoogleTest run that ended 0
#                       with every test it ran skipped and no failure; ctest
#                       sets it (77) for the test programs' cases. Unset: 0.
#   WINEDEBUG           default -all; -all,err+module tells why a program
#                       does not start, +debugstr shows OutputDebugStringA.
#
# A GoogleTest program's run is judged by its report and output too (see
# below): one that ends 0 without its report, or shows a failure, fails.
#
# The prefix has no crash dialog (a crash prints a backtrace, exit code 5;
# one that still ends 0 is reported as 5, see below),
# unmanaged X windows (DestroyWindow would stall without a window manager)
# and a 1024x768 virtual desktop, inside which display mode switches such as
# 800x600x32 succeed. It is made after wine32 is installed and remade when the
# Wine packages change. A persistent wineserver with its desktop already up
# makes each program start in well under a second; calls in parallel are safe.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=displays.bash
source "$repo/tools/displays.bash"

die() {
    echo "wine.sh: $*" >&2
    exit 125
}

# The build folder a program lives in (the one with a CMakeCache.txt).
build_of_program() {
    local d
    d=$(cd "$(dirname "$1")" 2>/dev/null && pwd) || return 1
    while [[ $d != / ]]; do
        if [[ -f $d/CMakeCache.txt ]]; then
            echo "$d"
            return 0
        fi
        d=$(dirname "$d")
    done
    return 1
}

# The cache of the build folder a program lives in, from its CMakeCache.txt.
cache_of_program() {
    local build
    build=$(build_of_program "$1") || return 1
    sed -n 's/^WENDMERE_CACHE:PATH=//p' "$build/CMakeCache.txt"
}

mode=run
case ${1:-} in
--supervise) mode=supervise ;; # internal: see start_supervisor
--env) mode=env ;;
--stop) mode=stop ;;
"" | -h | --help)
    sed -n '2,/^set -e/p' "${BASH_SOURCE[0]}" | sed '$d; s/^# \{0,1\}//' >&2
    exit 2
    ;;
esac

cache=${WENDMERE_CACHE:-}
if [[ -z $cache && $mode == run ]]; then
    cache=$(cache_of_program "$1" || true)
fi
cache=${cache:-$repo/build/cache}
# Under ctest each test holds one of several desktops (RESOURCE_GROUPS
# desktops:1): its own prefix (a hard-link copy), wineserver and Xvfb, so
# that tests running side by side share no display mode, foreground window,
# keyboard state or screen.
base_cache=
if [[ ${CTEST_RESOURCE_GROUP_0_DESKTOPS:-} =~ id:([^,]+) ]]; then
    base_cache=$cache
    cache=$cache/desktops/${BASH_REMATCH[1]}
fi
state=$cache/wine
prefix=$state/prefix
idle=${WENDMERE_WINE_IDLE:-120}
mkdir -p "$state"
# Another cache's Xvfb (a shell that ran its --env) is no display of the
# user's: its programs would see this cache's windows and input meant for
# them. This cache takes its own.
if [[ -n ${DISPLAY:-} && ($mode == run || $mode == env) ]] && owner=$(xvfb_cache "$DISPLAY") &&
    [[ $owner != "$(realpath -m "$cache")" ]]; then
    unset DISPLAY
fi

export WINEPREFIX=$prefix
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko: their install dialogs would block a fresh prefix.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

command -v wineserver >/dev/null || die "Wine is not installed: run tools/setup.sh"
[[ -x /usr/lib/wine/wine ]] || die "wine32 is not installed: run tools/setup.sh"
# Without its preloader a program now and then fails to start (status 1).
[[ -x /usr/lib/wine/wine-preloader && -x /usr/lib/wine/wine64-preloader ]] ||
    die "Wine's preloaders are not installed: run tools/setup.sh"

supervisor_alive() {
    local pid
    pid=$(cat "$state/supervisor.pid" 2>/dev/null) || return 1
    [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null &&
        grep -qa wendmere-wine-supervisor "/proc/$pid/cmdline" 2>/dev/null
}

# Runs a command with every descriptor above 2 closed: Wine's background
# services outlive the program that started them and would keep the lock, or
# a pipe of ctest's, open.
detached() {
    (
        for fd in /proc/$BASHPID/fd/*; do
            fd=${fd##*/}
            ((fd > 2)) && eval "exec $fd>&-"
        done
        exec "$@"
    )
}

wait_for() { # wait_for SECONDS COMMAND...: poll until COMMAND succeeds
    local limit=$(($1 * 10))
    shift
    local i
    for ((i = 0; i < limit; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# Expected contents of the prefix's stamp: a prefix made before wine32 was
# installed fails every program with "could not load kernel32.dll".
prefix_stamp() {
    echo "$(wine --version) wine32 $(dpkg-query -W -f='${Version}' wine32:i386 2>/dev/null || echo none)"
}

# A finished prefix of an enclosing cache folder (a script that wants a
# desktop of its own nests its cache inside the shared one), or nothing.
template_prefix() {
    local d=$cache
    while [[ $d != / && $d != . ]]; do
        d=$(dirname "$d")
        local t=$d/wine/prefix
        if [[ -f $t/.wendmere-stamp && $(cat "$t/.wendmere-stamp") == "$(prefix_stamp)" ]]; then
            echo "$t"
            return 0
        fi
    done
    return 1
}

# Copies a template prefix in about a second: Wine's binaries (nearly all of
# its 1.3 GB) are hard links, which Wine never writes to; everything else,
# the registry and .ini files among it, is a real copy.
clone_prefix() {
    local template=$1
    cp -al "$template" "$prefix" 2>/dev/null || return 1
    local f rel
    while IFS= read -r -d '' f; do
        rel=${f#"$prefix"/}
        cp -p --remove-destination "$template/$rel" "$f" || return 1
    done < <(find "$prefix" -type f -links +1 -print0 |
        grep -zviE '\.(dll|exe|sys|drv|ocx|cpl|acm|tlb|ax|ds|com|nls|msstyles|ttf|fon)$')
}

make_prefix() {
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    rm -rf "$prefix"
    local template
    if template=$(template_prefix) && clone_prefix "$template"; then
        echo "wine.sh: made the Wine prefix $prefix from $template" >&2
        return 0
    fi
    rm -rf "$prefix"
    echo "wine.sh: creating the Wine prefix $prefix (about 30 s)" >&2
    mkdir -p "$prefix"
    local logf=$state/prefix.log
    {
        detached env -u DISPLAY wineboot -i
        cat >"$prefix/drive_c/wendmere-prefix.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"Default"="1024x768"
REG
        detached env -u DISPLAY wine reg import 'C:\wendmere-prefix.reg'
        # The settings apply to the next wineserver.
        wineserver -w
    } </dev/null >"$logf" 2>&1 || {
        cat "$logf" >&2
        die "creating the Wine prefix failed"
    }
    prefix_stamp >"$prefix/.wendmere-stamp"
}

# A desktop's prefix is a copy of its cache's own, made here first, under
# that cache's lock: desktops that start at once on a fresh machine then make
# one prefix (1.3 GB) between them and copy it, not one each.
make_base_prefix() (
    cache=$base_cache
    state=$cache/wine
    prefix=$state/prefix
    export WINEPREFIX=$prefix
    mkdir -p "$state"
    exec 7>"$state/lock"
    flock 7
    if [[ ! -f $prefix/.wendmere-stamp || $(cat "$prefix/.wendmere-stamp") != "$(prefix_stamp)" ]]; then
        stop_supervisor
        make_prefix
    fi
)

# Processes other than the supervisor's own that run in this prefix: the
# programs, and wine.sh calls about to start one. Wine's system processes
# (services, explorer, the desktop keeper) run from C:\windows.
prefix_busy() {
    local f pid ppid cmd
    while IFS= read -r f; do
        pid=${f#/proc/}
        pid=${pid%/environ}
        [[ $pid == "$$" ]] && continue
        ppid=$(awk '/^PPid:/ {print $2}' "/proc/$pid/status" 2>/dev/null) || continue
        [[ $ppid == "$$" ]] && continue
        cmd=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null) || continue
        [[ -z $cmd || $cmd == 'C:\windows\'* ]] && continue
        return 0
    done < <(grep -lzx "WINEPREFIX=$prefix" /proc/[0-9]*/environ 2>/dev/null)
    return 1
}

# The supervisor (tools/wine.sh --supervise, in a session of its own) owns
# the display and the wineserver of one cache: it starts Xvfb (unless DISPLAY
# is given) and a persistent wineserver, brings the desktop up, and when no
# program has run for $idle seconds takes them all down.
#
# The desktop is brought up here, with stdio detached, and kept up by an idle
# cmd.exe: otherwise the first window of a program starts Wine's explorer,
# which inherits the program's stdout and holds ctest's pipe open until the
# desktop closes, a second after the program ends (or never, if a program
# is always running).
idle_enough() {
    local used
    used=$(stat -c %Y "$state/last-use" 2>/dev/null) || return 0
    (($(date +%s) - used >= idle))
}

supervise() {
    local fd
    for fd in /proc/$$/fd/*; do
        fd=${fd##*/}
        ((fd > 2)) && eval "exec $fd>&-"
    done
    local xpid= locked=
    if [[ -z ${DISPLAY:-} ]]; then
        rm -f "$state/displayfd"
        Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$state/displayfd" &
        xpid=$!
        echo "$xpid" >"$state/xvfb.pid"
        wait_for 10 test -s "$state/displayfd" || {
            kill "$xpid"
            exit 1
        }
        DISPLAY=:$(tr -d '[:space:]' <"$state/displayfd")
    fi
    export DISPLAY
    echo "$DISPLAY" >"$state/display"

    wineserver -f -p &
    local spid=$!
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
    # The desktop keeper: cmd.exe reading a pipe nobody writes to; it ends
    # with the wineserver.
    local fifo=$state/keeper.fifo
    rm -f "$fifo"
    mkfifo "$fifo"
    exec 4<>"$fifo"
    wine cmd <&4 >/dev/null 2>&1 &
    wine rundll32.exe user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1 || true
    # Marked once the desktop holds the display open: an X server clears its
    # root window's properties when its last client goes.
    [[ -z $xpid ]] || mark_xvfb "$DISPLAY" "$cache" || true
    touch "$state/last-use" "$state/ready"
    # From here on only the programs carry WINEPREFIX (see prefix_busy).
    export -n WINEPREFIX

    while kill -0 "$spid" 2>/dev/null; do
        sleep 5
        idle_enough || continue
        if prefix_busy; then
            touch "$state/last-use"
            continue
        fi
        # Under the lock no wine.sh is between its check and its program.
        exec 8>"$state/lock"
        if flock -w 5 8 && idle_enough && ! prefix_busy; then
            WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
            locked=1
            break # torn down below, still under the lock
        fi
        exec 8>&-
    done
    # An idle end tears the whole desktop down under the lock, its files
    # last: a wine.sh that took the lock in between would find this
    # supervisor alive and run its program on a display about to go. (A
    # wineserver that another wine.sh stopped was stopped under its lock.)
    wait "$spid" 2>/dev/null || true
    exec 4>&-
    if [[ -n $xpid ]]; then
        kill "$xpid" 2>/dev/null || true
        wait "$xpid" 2>/dev/null || true
    fi
    # The files only while they are still this supervisor's, never a newer
    # one's.
    if [[ $(cat "$state/supervisor.pid" 2>/dev/null) == "$$" ]]; then
        rm -f "$state/display" "$state/xvfb.pid" "$state/supervisor.pid" "$state/ready" "$fifo"
    fi
    [[ -z $locked ]] || exec 8>&-
}

# Under a heavy parallel start a fresh desktop can take long, and a
# supervisor that gave up may leave Wine processes behind that block the
# next one: clear the prefix's leftovers first and try twice.
start_supervisor() {
    local attempt pid
    for attempt in 1 2; do
        WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
        rm -f "$state/display" "$state/xvfb.pid" "$state/ready"
        env -u CTEST_RESOURCE_GROUP_0_DESKTOPS WENDMERE_CACHE="$cache" \
            setsid "$repo/tools/wine.sh" --supervise wendmere-wine-supervisor \
            </dev/null >>"$state/supervisor.log" 2>&1 &
        pid=$!
        echo "$pid" >"$state/supervisor.pid"
        wait_for 120 test -e "$state/ready" && return 0
        echo "wine.sh: the display or the wineserver did not start (attempt $attempt)" >&2
        kill -- "-$pid" 2>/dev/null || true
        WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    done
    die "the display or the wineserver did not start (see $state/supervisor.log)"
}

stop_supervisor() {
    if supervisor_alive; then
        local pid
        pid=$(cat "$state/supervisor.pid")
        wineserver -k 2>/dev/null || true
        wait_for 10 bash -c "! kill -0 $pid 2>/dev/null" || kill "$pid" 2>/dev/null || true
    fi
    local xpid
    xpid=$(cat "$state/xvfb.pid" 2>/dev/null || true)
    [[ -z $xpid ]] || kill "$xpid" 2>/dev/null || true
    rm -f "$state/display" "$state/xvfb.pid" "$state/supervisor.pid"
}

if [[ $mode == supervise ]]; then
    supervise
    exit 0
fi

exec 9>"$state/lock"
flock 9
if [[ $mode == stop ]]; then
    stop_supervisor
    exec 9>&-
    # The caches nested in this one: run.sh's own, the tests' desktops and
    # the end-to-end scripts' (each under its own lock, side by side).
    for nested in "$cache"/run/wine "$cache"/desktops/*/wine "$cache"/e2e/*/wine; do
        [[ -f $nested/supervisor.pid || -f $nested/xvfb.pid ]] || continue
        (
            state=$nested
            export WINEPREFIX=$nested/prefix
            exec 9>"$state/lock"
            flock 9
            stop_supervisor
        ) &
    done
    wait
    exit 0
fi
if [[ ! -f $prefix/.wendmere-stamp || $(cat "$prefix/.wendmere-stamp") != "$(prefix_stamp)" ]]; then
    stop_supervisor
    [[ -z $base_cache ]] || make_base_prefix
    make_prefix
fi
supervisor_alive || start_supervisor
display=${DISPLAY:-$(cat "$state/display")}
touch "$state/last-use"
exec 9>&-

if [[ $mode == env ]]; then
    printf 'export DISPLAY=%q WINEPREFIX=%q WINEDEBUG=%q WINEDLLOVERRIDES=%q\n' \
        "$display" "$prefix" "$WINEDEBUG" "$WINEDLLOVERRIDES"
    exit 0
fi

program=$1
shift
[[ -f $program ]] || die "no such program: $program"

# 64-bit programs need wine64: the PE header's machine field is 0x8664.
loader=/usr/lib/wine/wine
pe=$(od -An -tu4 -j60 -N4 "$program" | tr -d ' ')
if [[ -n $pe ]] && [[ $(od -An -tx2 -j$((pe + 4)) -N2 "$program" | tr -d ' ') == 8664 ]]; then
    loader=/usr/lib/wine/wine64
fi

export DISPLAY=$display
# Under heavy parallel load Wine 8's loader itself now and then dies of
# SIGSEGV (status 139) as a program ends, after the program's own work is
# done; and the wineserver sends SIGKILL (status 137) to a process whose
# threads have all ended but which has not gone a second later, which a
# loaded machine's process teardown can take. Either signal can also end a
# program in the middle of its work: Wine ends a program whose stack is
# broken by SIGSEGV, and a timeout or the kernel's OOM killer sends SIGKILL.
# So a run is made again (twice at most) only when it is proven to have
# finished its own work: a GoogleTest program has written its report
# (GTEST_OUTPUT, set here unless the caller set it), which it does after its
# last test or its test list, neither its report nor its output shows a
# failure, and its stderr holds no crash line of Wine's.
# Otherwise the status stands. Each rerun is
# named on stderr and appended to <build>/wine-reruns.log (or to
# WENDMERE_RERUN_LOG), which tools/test.sh counts.
#
# The report is also the proof that a GoogleTest program finished at all:
# one that ends with status 0 without it ended its own process in a test, or
# before main, and has failed (status 1); so has one whose output or report
# shows a failure, and a test list naming no test. With WENDMERE_SKIP_STATUS
# set (ctest sets it for the test programs' cases) a run that ended 0 with
# every test it ran skipped and no failure ends with that status, which no
# program's own status can give (one that ends with it is reported as 1).
marks=$(mktemp -d "${TMPDIR:-/tmp}/wendmere-wine.XXXXXX")
report=
if [[ -z ${GTEST_OUTPUT:-} ]]; then
    report=$marks/report.json
    export GTEST_OUTPUT="json:Z:${report//\//\\}"
fi
skip_status=${WENDMERE_SKIP_STATUS:-}
[[ -z $skip_status || $skip_status =~ ^[1-9][0-9]?$|^1[0-9][0-9]$|^2[0-4][0-9]$|^25[0-5]$ ]] ||
    die "WENDMERE_SKIP_STATUS must be a status from 1 to 255, not '$skip_status'"
# A GoogleTest program carries its flags' names; only with a report of our
# own can its end be judged.
gtest=
if [[ -n $report ]] && grep -qaF -- '--gtest_list_tests' "$program"; then
    gtest=1
fi
listing=
for arg in "$@"; do
    [[ $arg != --gtest_list_tests ]] || listing=1
done

# What the run's report and output show: failed, skipped (every test that ran
# was skipped), or passed. GoogleTest writes its JSON one key to a line and
# escapes every string, so these keys cannot come from a test's message. A
# failure outside a test (a suite's set-up or tear-down) is in the output
# alone, as GoogleTest's "[  FAILED  ]" lines.
run_shows() {
    if grep -Eq '^ *"(failures|errors)": *([1-9]|\[)' "$report" ||
        grep -aEq $'^(\e\\[[0-9;]*m)?\\[  FAILED  \\]' "$marks/stdout"; then
        echo failed
    elif grep -Eq '^ *"result": "SKIPPED"' "$report" &&
        ! grep -Eq '^ *"result": "COMPLETED"' "$report"; then
        echo skipped
    else
        echo passed
    fi
}

child=
trap '[[ -n $child ]] && kill -TERM "$child" 2>/dev/null' TERM INT HUP
trap 'rm -rf "$marks"' EXIT
for attempt in 1 2 3; do
    [[ -z $report ]] || rm -f "$report"
    # stderr goes on as it comes and is kept too, for Wine's crash line; so
    # does a GoogleTest program's stdout, for its failure lines.
    : >"$marks/stderr"
    : >"$marks/stdout"
    exec {errors}> >(tee -a "$marks/stderr" >&2)
    tees=("$!")
    if [[ -n $gtest ]]; then
        exec {output}> >(tee -a "$marks/stdout")
        tees+=("$!")
    else
        exec {output}>&1
    fi
    "$loader" "$program" "$@" <&0 >&"$output" 2>&"$errors" &
    child=$!
    exec {errors}>&- {output}>&- # a tee ends once the program's copies are closed too
    while :; do
        status=0
        wait "$child" || status=$? # (set -e would end the script here)
        kill -0 "$child" 2>/dev/null || break
    done
    # The program's output is passed on whole before anything of ours (at
    # most a second: a process the program started may hold it longer).
    for ((i = 0; i < 20; i++)); do
        alive=
        for pid in "${tees[@]}"; do
            ! kill -0 "$pid" 2>/dev/null || alive=1
        done
        [[ -n $alive ]] || break
        sleep 0.05
    done
    # Wine prints "wine: Unhandled <exception>" as a program crashes, then
    # starts its debugger, which ends the program with the exception's low
    # byte (5 for an access violation). Under load about one crash in a
    # hundred ends with status 0 instead, and one whose other thread breaks
    # its stack ends by SIGSEGV: the line stands against any status.
    crashed=
    grep -q '^wine: Unhandled ' "$marks/stderr" && crashed=1
    shows=
    [[ -z $gtest || ! -s $report ]] || shows=$(run_shows)
    if ((status == 0)); then
        if [[ -n $crashed ]]; then
            echo "wine.sh: $program crashed (Wine's unhandled-exception line) but ended with" \
                "status 0; reporting 5" >&2
            status=5
        elif [[ -n $gtest && ! -s $report ]]; then
            echo "wine.sh: $program ended with status 0 before GoogleTest wrote its report" \
                "(it ended its own process, in a test or before main); reporting 1" >&2
            status=1
        elif [[ $shows == failed ]]; then
            echo "wine.sh: $program ended with status 0, but its output or report shows a" \
                "failure; reporting 1" >&2
            status=1
        elif [[ -n $gtest && -n $listing ]] && ! grep -Eq '^ *"line": ' "$report"; then
            echo "wine.sh: $program lists no test; reporting 1" >&2
            status=1
        elif [[ -n $skip_status && $shows == skipped ]]; then
            status=$skip_status
        fi
        break
    fi
    if [[ $status == "$skip_status" ]]; then
        echo "wine.sh: $program ended with $status, the status that marks a skip; reporting 1" >&2
        status=1
        break
    fi
    ((status == 139 || status == 137)) || break
    if [[ -n $crashed ]]; then
        echo "wine.sh: $program crashed (Wine's unhandled-exception line) and ended by signal" \
            "$((status - 128)); not run again" >&2
        break
    fi
    if [[ -z $report || ! -s $report ]]; then
        echo "wine.sh: $program ended by signal $((status - 128)) with no sign that it had" \
            "finished its work (no GoogleTest report); not run again" >&2
        break
    fi
    # A run whose report or output shows a failure has failed, whatever a
    # second run would do.
    if [[ $shows == failed ]] || grep -Eq '"(failures|errors)": *[1-9]' "$report"; then
        echo "wine.sh: $program ended by signal $((status - 128)) after a failure; not run again" >&2
        break
    fi
    ((attempt < 3)) || break
    line="wine.sh: rerun: $program $* finished its work, then the Wine loader ended by signal $((status - 128)) (attempt $attempt); running it again"
    echo "$line" >&2
    log=${WENDMERE_RERUN_LOG:-}
    if [[ -z $log ]] && build=$(build_of_program "$program"); then
        log=$build/wine-reruns.log
    fi
    [[ -z $log ]] || echo "$(date -u +%FT%TZ) $line" >>"$log"
done
# A program that fails before it prints anything leaves only this line to go by.
[[ $status == 0 || $status == "$skip_status" ]] || echo "wine.sh: $program ended with status $status" >&2
exit "$status"
