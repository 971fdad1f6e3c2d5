# Cross-compiling for x86_64 Windows with mingw-w64 (posix thread model, static).
set(WENDMERE_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
