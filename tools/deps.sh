#!/usr/bin/env bash
# Builds the third-party libraries the engine and the tests link against
# (FreeType, libjpeg-turbo with SIMD, libpng, GoogleTest/GoogleMock) as static
# libraries for one mingw-w64 target, from Debian's source packages, into a
# prefix inside the cache folder. zlib is Debian's prebuilt libz-mingw-w64-dev.
#
# The prefix's name is a hash of the source versions, the toolchain and this
# script, so a second build (and every other build folder sharing the cache)
# reuses it; a change to any of them builds a fresh prefix beside the old one.
#
# Usage:
#   tools/deps.sh fetch            fetch the Debian sources into the cache
#   tools/deps.sh build TRIPLET    build or reuse the prefix; prints its path
#                                  (the only line on stdout; progress on stderr)
#   tools/deps.sh prefix TRIPLET   print the prefix's path without building
#
# TRIPLET is i686-w64-mingw32 or x86_64-w64-mingw32.
# The cache is $WENDMERE_CACHE, by default <repo>/build/cache.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${WENDMERE_CACHE:-$repo/build/cache}
src_dir=$cache/src
jobs=$(nproc 2>/dev/null || echo 4)

log() { echo "deps: $*" >&2; }
die() {
    echo "deps: error: $*" >&2
    exit 1
}

# The suite is pinned: without it the security suite's index names newer
# revisions whose files are not served, and the whole command fails.
source_packages=(freetype/bookworm libjpeg-turbo/bookworm libpng1.6/bookworm)

have_sources() { [[ -f $src_dir/.complete ]]; }

fetch() {
    mkdir -p "$cache"
    exec 9>"$cache/src.lock"
    flock 9
    if have_sources; then
        exec 9>&-
        return 0
    fi
    command -v apt-get >/dev/null || die "apt-get not found; the sources come from Debian's packages"
    command -v dpkg-source >/dev/null || die "dpkg-source missing: run tools/setup.sh"
    log "fetching sources: ${source_packages[*]}"
    local tmp
    tmp=$(mktemp -d "$cache/src.tmp.XXXXXX")
    # apt drops privileges to _apt for downloads; a folder it owns avoids the
    # "unsandboxed" warning when running as root.
    if [[ $(id -u) == 0 ]] && id _apt >/dev/null 2>&1; then
        chown _apt "$tmp"
    fi
    if ! (cd "$tmp" && apt-get source -qq "${source_packages[@]}" >"$tmp.log" 2>&1); then
        cat "$tmp.log" >&2
        rm -rf "$tmp" "$tmp.log"
        die "apt-get source failed; tools/setup.sh adds the deb-src list it needs"
    fi
    rm -f "$tmp.log"
    touch "$tmp/.complete"
    rm -rf "$src_dir"
    mv "$tmp" "$src_dir"
    exec 9>&-
}

# Finds the unpacked source tree of a package: NAME-VERSION/ holding CMakeLists.txt.
source_tree() {
    local d
    for d in "$src_dir/$1"-*/; do
        if [[ -f $d/CMakeLists.txt ]]; then
            echo "${d%/}"
            return 0
        fi
    done
    die "no unpacked source for $1 in $src_dir"
}

pkg_version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || echo "none"; }

check_triplet() {
    case ${1:-} in
    i686-w64-mingw32 | x86_64-w64-mingw32) ;;
    *) die "unknown target '${1:-}' (i686-w64-mingw32 or x86_64-w64-mingw32)" ;;
    esac
}

# Everything that changes what the build produces goes into the key.
prefix_for() {
    local triplet=$1 arch=${1%%-*}
    local toolchain=$repo/cmake/toolchain-$triplet.cmake
    arch=${arch//_/-}
    local key
    key=$({
        echo "target $triplet"
        (cd "$src_dir" && ls -1 ./*.dsc)
        for p in "g++-mingw-w64-$arch-posix" "mingw-w64-$arch-dev" libz-mingw-w64-dev googletest nasm cmake; do
            echo "$p $(pkg_version "$p")"
        done
        "$triplet-g++-posix" -dumpfullversion
        sha256sum "${BASH_SOURCE[0]}" "$toolchain" "$repo/cmake/mingw-common.cmake" | cut -d' ' -f1
    } | sha256sum | cut -c1-16)
    echo "$cache/deps/$triplet-$key"
}

# build_one NAME SOURCE_DIR WORK PREFIX TOOLCHAIN [cmake args...]
build_one() {
    local name=$1 src=$2 work=$3 prefix=$4 toolchain=$5
    shift 5
    local logf=$work/$name.log
    {
        cmake -S "$src" -B "$work/$name" -G Ninja \
            -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
            -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_INSTALL_PREFIX="$prefix" \
            -DBUILD_SHARED_LIBS=OFF \
            "$@" &&
            cmake --build "$work/$name" -j "$jobs" &&
            cmake --install "$work/$name"
    } >"$logf" 2>&1 || {
        tail -n 40 "$logf" >&2
        echo "deps: $name failed; full log: $logf" >&2
        return 1
    }
}

build() {
    local triplet=$1
    check_triplet "$triplet"
    command -v "$triplet-g++-posix" >/dev/null || die "$triplet-g++-posix missing: run tools/setup.sh"
    command -v ninja >/dev/null || die "ninja missing: run tools/setup.sh"
    have_sources || fetch

    local prefix toolchain work
    prefix=$(prefix_for "$triplet")
    toolchain=$repo/cmake/toolchain-$triplet.cmake
    mkdir -p "$cache/deps"
    # Several build folders may configure at once against one cache.
    exec 8>"$prefix.lock"
    flock 8
    if [[ -f $prefix/.complete ]]; then
        exec 8>&-
        echo "$prefix"
        return 0
    fi

    log "building FreeType, libjpeg-turbo, libpng, GoogleTest for $triplet into $prefix"
    local start=$SECONDS
    work=$prefix.work
    rm -rf "$prefix" "$work"
    mkdir -p "$prefix" "$work"

    # The four are independent (zlib comes from the target's sysroot), so they
    # build side by side.
    local pids=()
    build_one freetype "$(source_tree freetype)" "$work" "$prefix" "$toolchain" \
        -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
        -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON &
    pids+=($!)
    build_one libjpeg-turbo "$(source_tree libjpeg-turbo)" "$work" "$prefix" "$toolchain" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
        -DWITH_SIMD=ON -DREQUIRE_SIMD=ON &
    pids+=($!)
    build_one libpng "$(source_tree libpng1.6)" "$work" "$prefix" "$toolchain" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -Dld-version-script=OFF &
    pids+=($!)
    build_one googletest /usr/src/googletest "$work" "$prefix" "$toolchain" \
        -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON &
    pids+=($!)

    local failed=0 pid
    for pid in "${pids[@]}"; do
        wait "$pid" || failed=1
    done
    [[ $failed == 0 ]] || die "dependency build failed for $triplet"

    touch "$prefix/.complete"
    rm -rf "$work"
    log "done in $((SECONDS - start)) s"
    exec 8>&-
    echo "$prefix"
}

case ${1:-} in
fetch) fetch ;;
build) build "${2:-}" ;;
prefix)
    check_triplet "${2:-}"
    have_sources || die "sources not fetched yet"
    prefix_for "$2"
    ;;
*)
    sed -n '2,/^set -e/p' "${BASH_SOURCE[0]}" | sed '$d; s/^# \{0,1\}//' >&2
    exit 2
    ;;
esac
