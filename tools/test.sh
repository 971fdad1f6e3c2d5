#!/usr/bin/env bash
# Installs what is missing (tools/setup.sh), configures and builds both targets
# and runs every test under Wine with ctest:
#   build/i686    the shipped 32-bit build: unit tests and end-to-end scripts
#   build/x86_64  the 64-bit build: unit tests only (the product ships as i686,
#                 so the end-to-end scripts, label e2e, run on i686 alone)
#   build/fuzz    the native 32-bit fuzz harness, a short smoke run
#                 (tools/fuzz.sh --smoke; skipped when ctest arguments are given)
# Ends with ctest's summary and the count of test runs tools/wine.sh made
# again (a run that finished its work, then died of Wine's exit-time signal);
# exits non-zero when any build or test failed.
#
# Usage: tools/test.sh [extra ctest arguments, e.g. -R KClock]
# Environment:
#   WENDMERE_BUILD_ROOT  where the build folders go (default <repo>/build)
#   WENDMERE_CACHE       shared cache for dependencies and the Wine prefix
#                        (default <repo>/build/cache)
#   WENDMERE_TARGETS     targets to test (default "x86_64 i686")
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
start=$SECONDS
"$repo/tools/setup.sh"

build_root=${WENDMERE_BUILD_ROOT:-$repo/build}
export WENDMERE_CACHE=${WENDMERE_CACHE:-$repo/build/cache}
targets=${WENDMERE_TARGETS:-x86_64 i686}
jobs=$(nproc 2>/dev/null || echo 4)

configure_and_build() {
    local target=$1 dir=$build_root/$1
    echo "== $target: configure and build ($dir)"
    cmake -S "$repo" -B "$dir" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchain-$target-w64-mingw32.cmake" >/dev/null
    # -k 0: build all that can be built, so one broken file still leaves the
    # other test programs to run.
    cmake --build "$dir" -j "$jobs" -- -k 0
}

status=0
for target in $targets; do
    configure_and_build "$target" || {
        echo "== $target: BUILD FAILED"
        status=1
    }
done
echo "== built in $((SECONDS - start)) s"

# Brings up every Wine desktop ctest hands out (tools/wine.sh --env starts a
# desktop and returns), all at once, before any test's clock runs: a
# desktop's first start on a loaded machine can take much of a test's
# timeout. A desktop that fails here is tried again by its first test. On a
# fresh machine the first desktop makes the cache's prefix, and every desktop
# a hard-link copy of it (wine.sh).
warm_desktops() {
    local dir=$1 count i
    count=$(sed -n 's/^WENDMERE_DESKTOPS:STRING=//p' "$dir/CMakeCache.txt")
    for ((i = 0; i < ${count:-0}; i++)); do
        CTEST_RESOURCE_GROUP_0_DESKTOPS="id:$i,slots:1" "$repo/tools/wine.sh" --env \
            >/dev/null 2>&1 </dev/null &
    done
    wait || true
}

# x86_64 first so that the shipped target's summary comes last.
failed=()
for target in $targets; do
    [[ -f $build_root/$target/CTestTestfile.cmake ]] || continue
    : >"$build_root/$target/wine-reruns.log" # this run's reruns only
    extra=()
    [[ $target == i686 ]] || extra=(-LE e2e)
    echo "== $target: tests"
    warm_desktops "$build_root/$target"
    if ! (cd "$build_root/$target" &&
        ctest -j "$jobs" --output-on-failure --timeout 600 --no-tests=error "${extra[@]}" "$@"); then
        failed+=("$target")
        status=1
    fi
done

# The native 32-bit fuzz harness of the imaging kit and the text layout, for
# about a minute: it shows the harness builds and finds nothing in its seeds
# and their near mutations. Left out when ctest arguments narrow the run.
if (($# == 0)); then
    echo "== fuzz: smoke run"
    if ! "$repo/tools/fuzz.sh" --smoke; then
        failed+=(fuzz)
        status=1
    fi
fi

reruns=0
for target in $targets; do
    log=$build_root/$target/wine-reruns.log
    [[ -s $log ]] || continue
    sed "s/^/== $target: /" "$log"
    reruns=$((reruns + $(wc -l <"$log")))
done
echo "== test.sh: $reruns reruns of a finished program (wine-reruns.log in each build folder)"
echo "== test.sh: $((SECONDS - start)) s${failed[*]:+, tests failed on: ${failed[*]}}"
exit $status
