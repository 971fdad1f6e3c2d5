#!/usr/bin/env bash
# Installs everything the build and the tests need on Debian 12 (bookworm):
# the mingw-w64 cross compilers (posix thread model), CMake/Ninja, nasm,
# GoogleTest's sources, Wine with 32-bit support, Xvfb and X tools, fonts,
# ImageMagick, a deb-src list, and the Debian sources of the libraries that
# tools/deps.sh builds.
#
# Idempotent: when everything is present it touches nothing and takes well
# under a second. Needs root (or sudo) only when something is missing.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The Wine preloaders reserve the address ranges Windows programs need
# before the system maps anything there. Without them a mapping placed at
# random now and then sits where the shared user data page must go, and the
# program ends at once with status 1 (about once in 4,000 64-bit starts on a
# busy machine).
packages=(
    g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
    mingw-w64-tools libz-mingw-w64-dev nasm cmake ninja-build dpkg-dev googletest
    xvfb xauth x11-utils xdotool wine wine64 wine32:i386
    wine64-preloader wine32-preloader:i386
    fonts-dejavu-core imagemagick python3
    # The fuzz harness (tools/fuzz.sh) runs the kit natively as 32-bit code,
    # where size products wrap as in the shipped program: clang's libFuzzer
    # and sanitizers for i386, the 32-bit C/C++ runtime and zlib; LLVM's
    # coverage tools for its figures.
    clang libclang-rt-14-dev llvm g++-multilib lib32z1-dev
)
src_list=/etc/apt/sources.list.d/wendmere-deb-src.sources

missing=()
for p in "${packages[@]}"; do
    if [[ $(dpkg-query -W -f='${Status}' "$p" 2>/dev/null) != "install ok installed" ]]; then
        missing+=("$p")
    fi
done
need_i386=0
dpkg --print-foreign-architectures | grep -qx i386 || need_i386=1
need_src=0
grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/ || need_src=1

if ((${#missing[@]} || need_i386 || need_src)); then
    sudo=()
    if [[ $(id -u) != 0 ]]; then
        command -v sudo >/dev/null || {
            echo "setup: missing ${missing[*]:-(apt configuration)}; run this script as root" >&2
            exit 1
        }
        sudo=(sudo)
    fi
    export DEBIAN_FRONTEND=noninteractive
    if ((need_i386)); then
        echo "setup: adding the i386 architecture (for wine32)"
        "${sudo[@]}" dpkg --add-architecture i386
    fi
    if ((need_src)); then
        # A copy of the machine's own list with deb turned into deb-src, so the
        # mirror stays whatever the machine is configured for.
        echo "setup: adding $src_list"
        if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
            sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
                "${sudo[@]}" tee "$src_list" >/dev/null
        elif [[ -f /etc/apt/sources.list ]]; then
            grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
                "${sudo[@]}" tee "${src_list%.sources}.list" >/dev/null
        else
            echo "setup: no apt source list found to derive deb-src from" >&2
            exit 1
        fi
    fi
    echo "setup: apt-get update"
    "${sudo[@]}" apt-get update -qq
    if ((${#missing[@]})); then
        echo "setup: installing ${missing[*]}"
        "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
    fi
fi

# The library sources live in the build cache (skipped when already there).
"$repo/tools/deps.sh" fetch
