# Shared part of the mingw-w64 toolchain files. The including file sets
# WENDMERE_TRIPLET (i686-w64-mingw32 or x86_64-w64-mingw32) first.
#
# The -posix compilers are used explicitly: the win32 thread model lacks
# std::thread/std::mutex, which GoogleTest and the engine rely on.

set(CMAKE_SYSTEM_NAME Windows)
if(WENDMERE_TRIPLET MATCHES "^x86_64")
    set(CMAKE_SYSTEM_PROCESSOR AMD64)
else()
    set(CMAKE_SYSTEM_PROCESSOR x86)
endif()

set(CMAKE_C_COMPILER ${WENDMERE_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${WENDMERE_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${WENDMERE_TRIPLET}-windres)
# CMake's own guess for these sometimes lands on the non-prefixed host tools.
set(CMAKE_AR ${WENDMERE_TRIPLET}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${WENDMERE_TRIPLET}-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP ${WENDMERE_TRIPLET}-strip CACHE FILEPATH "")

# Search only the target's sysroot (and, added by the project, the built
# dependency prefix) for headers and libraries; programs come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${WENDMERE_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything links statically: the screensaver must run with no DLL beside it,
# and Wine's WINEDEBUG=-all would hide a missing one (the program just exits 53).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# FindZLIB would otherwise pick libz.dll.a.
set(ZLIB_USE_STATIC_LIBS ON)
