#!/usr/bin/env bash
# Builds the native 32-bit fuzz harness of the imaging kit, the glyph atlas
# and the text layout (tests/fuzz/) with clang's libFuzzer, AddressSanitizer
# and UBSan, and runs it. libjpeg-turbo, libpng, FreeType and GoogleTest (for
# the fixture writers that make the seed corpus) are built from the same
# Debian sources as the Windows
# build, as 32-bit static libraries with the same sanitizers, into a prefix
# in the cache; zlib is Debian's lib32z1-dev (tools/setup.sh installs what
# this needs).
#
# Usage:
#   tools/fuzz.sh --smoke        build, then run every target briefly (about
#                                a minute in all); fails on any finding
#   tools/fuzz.sh --runs N       build, then run N mutated inputs a target
#                                (after its corpus, which is run once first),
#                                going on past findings
#   tools/fuzz.sh --build        build only
#   tools/fuzz.sh --coverage     build an instrumented copy, run every corpus
#                                input once and print the line coverage of
#                                the sources each target is for
#   tools/fuzz.sh ... TARGET...  only those targets (kit_bmp kit_gif kit_jpeg
#                                kit_png kit_tga glyph_atlas text_layout
#                                quote_text)
# Environment:
#   WENDMERE_BUILD_ROOT  where the build folder goes (default <repo>/build)
#   WENDMERE_CACHE       cache holding the sources and the prefix
#                        (default <repo>/build/cache)
#   FUZZ_JOBS            with --runs: processes per target, side by side,
#                        sharing the N inputs (default 1)
#   FUZZ_CORPUS          folder for the growing corpora (default in the
#                        build folder); each target uses FUZZ_CORPUS/TARGET
#   FUZZ_PEAK_MB         most heap one kit input may hold at its peak, MB
#                        (default 512; 0 turns the check off)
#   FUZZ_MAX_SECONDS     with --runs: stop a target after this long even if
#                        its runs are not done
# Findings (crash-*, timeout-*, oom-*, slow-unit-*) land in
# <build>/fuzz/findings/TARGET/; the run's log (run.log, or run.J.log for
# each process of --runs) is beside them.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_root=${WENDMERE_BUILD_ROOT:-$repo/build}
cache=${WENDMERE_CACHE:-$repo/build/cache}
build=$build_root/fuzz
toolchain=$repo/tests/fuzz/toolchain-i386-linux-clang.cmake
jobs=${FUZZ_JOBS:-1}
all_targets=(kit_bmp kit_gif kit_jpeg kit_png kit_tga glyph_atlas text_layout quote_text)

mode=
runs=
targets=()
while (($#)); do
    case $1 in
    --smoke) mode=smoke ;;
    --build) mode=build ;;
    --coverage) mode=coverage ;;
    --runs)
        mode=runs
        runs=${2:-}
        [[ $runs =~ ^[1-9][0-9]*$ ]] || {
            echo "fuzz: --runs needs a count of inputs (1 or more)" >&2
            exit 2
        }
        shift
        ;;
    -h | --help)
        sed -n '2,/^set -e/p' "${BASH_SOURCE[0]}" | sed '$d; s/^# \{0,1\}//'
        exit 0
        ;;
    -*)
        echo "fuzz: unknown option $1" >&2
        exit 2
        ;;
    *) targets+=("$1") ;;
    esac
    shift
done
[[ -n $mode ]] || {
    echo "fuzz: give --smoke, --runs N, --build or --coverage (see --help)" >&2
    exit 2
}

log() { echo "fuzz: $*" >&2; }
die() {
    echo "fuzz: error: $*" >&2
    exit 1
}

"$repo/tools/setup.sh" >&2
command -v clang++ >/dev/null || die "clang missing: run tools/setup.sh"
[[ -f /usr/lib32/libz.a ]] || die "32-bit zlib missing: run tools/setup.sh"

# Every library and the harness carry the same instrumentation, so the
# fuzzer is guided inside libjpeg, libpng and FreeType too and their faults
# show.
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g"
lib_flags="$sanitize -fsanitize=fuzzer-no-link"

source_tree() {
    local d
    for d in "$cache/src/$1"-*/; do
        [[ -f $d/CMakeLists.txt ]] && {
            echo "${d%/}"
            return 0
        }
    done
    die "no unpacked source for $1 in $cache/src (tools/deps.sh fetch)"
}

deps_prefix() {
    local key
    key=$({
        (cd "$cache/src" && ls -1 ./*.dsc)
        clang --version | head -n 1
        echo "$lib_flags"
        declare -f build_dep build_deps
        sha256sum "$toolchain" /usr/src/googletest/CMakeLists.txt | cut -d' ' -f1
    } | sha256sum | cut -c1-16)
    echo "$cache/deps/i386-linux-fuzz-$key"
}

# build_dep NAME SOURCE WORK PREFIX [cmake args...]
build_dep() {
    local name=$1 src=$2 work=$3 prefix=$4
    shift 4
    local logf=$work/$name.log
    {
        CFLAGS="$lib_flags" CXXFLAGS="$lib_flags" cmake -S "$src" -B "$work/$name" -G Ninja \
            -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
            -DCMAKE_POSITION_INDEPENDENT_CODE=ON "$@" &&
            cmake --build "$work/$name" -j 4 &&
            cmake --install "$work/$name"
    } >"$logf" 2>&1 || {
        tail -n 30 "$logf" >&2
        log "$name failed; full log: $logf"
        return 1
    }
}

build_deps() {
    [[ -f $cache/src/.complete ]] || "$repo/tools/deps.sh" fetch
    local prefix work
    prefix=$(deps_prefix)
    mkdir -p "$cache/deps"
    exec 8>"$prefix.lock"
    flock 8
    if [[ ! -f $prefix/.complete ]]; then
        log "building 32-bit libjpeg-turbo, libpng, FreeType, GoogleTest into $prefix"
        work=$prefix.work
        rm -rf "$prefix" "$work"
        mkdir -p "$prefix" "$work"
        local pids=() failed=0 pid
        build_dep libjpeg-turbo "$(source_tree libjpeg-turbo)" "$work" "$prefix" \
            -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
            -DWITH_SIMD=ON -DREQUIRE_SIMD=ON &
        pids+=($!)
        build_dep libpng "$(source_tree libpng1.6)" "$work" "$prefix" \
            -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
            -Dld-version-script=OFF -DZLIB_LIBRARY=/usr/lib32/libz.a -DZLIB_INCLUDE_DIR=/usr/include &
        pids+=($!)
        # FreeType with the Windows build's options (tools/deps.sh). It hands
        # memcpy a null source with a length of 0 for an empty CFF name
        # (tests/fuzz/findings/README.md): UBSan's nonnull check is off in
        # FreeType alone, or many damaged CFF inputs would end there.
        lib_flags="$lib_flags -fno-sanitize=nonnull-attribute" \
            build_dep freetype "$(source_tree freetype)" "$work" "$prefix" \
            -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
            -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
            -DZLIB_LIBRARY=/usr/lib32/libz.a -DZLIB_INCLUDE_DIR=/usr/include &
        pids+=($!)
        build_dep googletest /usr/src/googletest "$work" "$prefix" \
            -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON &
        pids+=($!)
        for pid in "${pids[@]}"; do
            wait "$pid" || failed=1
        done
        ((failed == 0)) || die "dependency build failed"
        touch "$prefix/.complete"
        rm -rf "$work"
    fi
    exec 8>&-
    echo "$prefix"
}

prefix=$(build_deps)
corpus_root=${FUZZ_CORPUS:-$build/corpus}
harness_flags=$sanitize
if [[ $mode == coverage ]]; then
    build=$build_root/fuzz-coverage
    harness_flags="$sanitize -fprofile-instr-generate -fcoverage-mapping"
fi
CFLAGS="$harness_flags" CXXFLAGS="$harness_flags" cmake -S "$repo/tests/fuzz" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DFUZZ_DEPS="$prefix" -DWENDMERE_REPO="$repo" >/dev/null
cmake --build "$build" -j 8 >&2
[[ $mode == build ]] && exit 0
# By default every target the tree has: quote_text only where the quotation
# parser lives apart from the file read (saver/QuoteText.cpp).
if ((${#targets[@]} == 0)); then
    for target in "${all_targets[@]}"; do
        [[ -x $build/$target ]] && targets+=("$target")
    done
fi

# The seeds are written again whenever their writer was rebuilt.
seeds=$build/seeds
if [[ ! -f $seeds/.complete || $build/make_seeds -nt $seeds/.complete ]]; then
    rm -rf "$seeds.tmp"
    # (In the coverage build it is instrumented too: its profile stays here.)
    LLVM_PROFILE_FILE="$build/make_seeds.profraw" "$build/make_seeds" "$seeds.tmp" >&2
    touch "$seeds.tmp/.complete"
    rm -rf "$seeds"
    mv "$seeds.tmp" "$seeds"
fi
# A small quarantine keeps ASan's memory near what the kit itself holds, so
# the RSS limit measures the decoder.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=64}

if [[ $mode == coverage ]]; then
    command -v llvm-profdata >/dev/null || die "llvm-profdata missing: run tools/setup.sh"
    for target in "${targets[@]}"; do
        case $target in
        kit_bmp) sources=("$repo"/engine/KImage{,Bmp}.cpp) ;;
        kit_gif) sources=("$repo"/engine/KImage{,Gif}.cpp) ;;
        kit_jpeg) sources=("$repo"/engine/KImage{,Jpeg}.cpp) ;;
        kit_png) sources=("$repo"/engine/KImage{,Png}.cpp) ;;
        kit_tga) sources=("$repo"/engine/KImage{,Tga}.cpp) ;;
        glyph_atlas) sources=("$repo"/engine/K{GlyphAtlas,FontMemory}.cpp) ;;
        text_layout) sources=("$repo/engine/KTextLayout.cpp") ;;
        quote_text) sources=("$repo/saver/QuoteText.cpp") ;;
        esac
        out=$build/coverage/$target
        rm -rf "$out"
        mkdir -p "$out" "$corpus_root/$target"
        # Each input once, the peak-heap check off: this measures, it does not judge.
        (cd "$out" && FUZZ_PEAK_MB=0 LLVM_PROFILE_FILE="$out/run.profraw" \
            "$build/$target" -runs=0 -timeout=60 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
            "$corpus_root/$target" "$seeds/$target" >"$out/run.log" 2>&1) ||
            log "$target: the corpus replay stopped early (see $out/run.log)"
        llvm-profdata merge -o "$out/run.profdata" "$out/run.profraw"
        echo "== $target: $(find "$corpus_root/$target" "$seeds/$target" -type f | wc -l) inputs"
        llvm-cov report "$build/$target" -instr-profile="$out/run.profdata" "${sources[@]}" |
            sed "s|$repo/||"
    done
    exit 0
fi

# Options every run shares: the known slow and large inputs show as timeouts
# and out-of-memory findings without ending the others' runs.
common=(-timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 -max_len=65536
    -print_final_stats=1)

# run_share TARGET CORPUS FINDINGS COUNT LOG: COUNT mutated inputs of TARGET
# after its corpus, in one libFuzzer process at a time. libFuzzer's own
# -runs counts the corpus read too (every corpus file and an empty input)
# and its -fork mode checks the count only as each job ends, thousands of
# inputs later; so each process is given the corpus size plus what is left,
# and after a finding (which ends the process) the next goes on with the
# rest. Exits 1 when anything was found.
run_share() {
    local target=$1 corpus=$2 findings=$3 left=$4 logf=$5 found=0 inputs inited total done code
    local deadline=
    [[ -z ${FUZZ_MAX_SECONDS:-} ]] || deadline=$((SECONDS + FUZZ_MAX_SECONDS))
    : >"$logf"
    while ((left > 0)); do
        inputs=$(find "$corpus" "$seeds/$target" -type f | wc -l)
        total=$((1 + inputs + left))
        local limit=()
        if [[ -n $deadline ]]; then
            ((deadline > SECONDS)) || break
            limit=(-max_total_time=$((deadline - SECONDS)))
        fi
        code=0
        (cd "$findings" && "$build/$target" "${args[@]}" -runs="$total" "${limit[@]}" \
            "$corpus" "$seeds/$target" >"$logf.part" 2>&1) || code=$?
        cat "$logf.part" >>"$logf"
        # The corpus read's count as libFuzzer made it (another process may
        # have grown the corpus since it was counted here).
        inited=$(sed -n 's/^#\([0-9]*\)[[:space:]]*INITED.*/\1/p' "$logf.part" | tail -n 1)
        done=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logf.part" | tail -n 1)
        rm -f "$logf.part"
        ((code == 0)) || found=1
        # No count, or a finding in the corpus read itself: going on would
        # only find it again.
        if [[ -z $inited || -z $done ]] || ((done <= inited)); then
            ((code == 0)) || log "$target: stopped: a finding before any mutated input (see $logf)"
            break
        fi
        left=$((left - (done - inited)))
        echo "stat::mutated_inputs: $((done - inited))" >>"$logf"
    done
    return $found
}

status=0
for target in "${targets[@]}"; do
    [[ -x $build/$target ]] || die "no target $target"
    corpus=$corpus_root/$target
    findings=$build/findings/$target
    mkdir -p "$corpus" "$findings"
    args=("${common[@]}" -artifact_prefix="$findings/")
    if [[ $mode == smoke ]]; then
        # The seeds alone, in a fresh corpus, and a few seconds of mutation,
        # the same each time (a fixed seed): does it build, run and stay
        # clean. Well under a minute in all.
        corpus=$build/smoke-corpus/$target
        rm -rf "$corpus"
        mkdir -p "$corpus"
        args+=(-max_total_time=$((40 / ${#targets[@]} > 1 ? 40 / ${#targets[@]} : 1)) -seed=1)
        log "$target: ${args[*]}"
        if ! (cd "$findings" && "$build/$target" "${args[@]}" "$corpus" "$seeds/$target" \
            >"$findings/run.log" 2>&1); then
            log "$target: finding (see $findings/run.log)"
            tail -n 40 "$findings/run.log" >&2
            status=1
        fi
        grep -E '^(stat::|Done )' "$findings/run.log" | tail -n 6 >&2 || true
        continue
    fi
    # --runs: FUZZ_JOBS processes side by side, each with its share of the
    # count, all growing the one corpus.
    log "$target: $runs inputs after the corpus, in $jobs process(es): ${args[*]}"
    touch "$findings/.start"
    pids=()
    logs=()
    for ((j = 0; j < jobs; j++)); do
        share=$((runs / jobs + (j < runs % jobs ? 1 : 0)))
        logs+=("$findings/run.$j.log")
        run_share "$target" "$corpus" "$findings" "$share" "${logs[j]}" &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do
        wait "$pid" || status=1
    done
    made=$(cat "${logs[@]}" | sed -n 's/^stat::mutated_inputs: *//p' |
        awk '{ n += $1 } END { print n + 0 }')
    found=$(find "$findings" -maxdepth 1 -newer "$findings/.start" \
        \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'leak-*' \
        -o -name 'slow-unit-*' \) | wc -l)
    log "$target: $made inputs run after the corpus; $found finding(s) in $findings"
    if ((found)); then
        status=1
        for f in "${logs[@]}"; do
            tail -n 40 "$f" >&2
        done
    fi
done
exit $status
