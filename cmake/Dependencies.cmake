# Builds (or reuses) the third-party prefix with tools/deps.sh and finds the
# libraries in it. zlib comes from the target's sysroot (libz-mingw-w64-dev).

set(_deps_script ${CMAKE_CURRENT_SOURCE_DIR}/tools/deps.sh)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${_deps_script} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/mingw-common.cmake ${CMAKE_TOOLCHAIN_FILE})

execute_process(
    COMMAND ${CMAKE_COMMAND} -E env WENDMERE_CACHE=${WENDMERE_CACHE}
            bash ${_deps_script} build ${WENDMERE_TRIPLET}
    OUTPUT_VARIABLE WENDMERE_DEPS_PREFIX
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE _deps_result)
if(NOT _deps_result EQUAL 0)
    message(FATAL_ERROR "tools/deps.sh failed (see above); tools/setup.sh installs what it needs")
endif()
message(STATUS "Dependencies: ${WENDMERE_DEPS_PREFIX}")

list(APPEND CMAKE_FIND_ROOT_PATH ${WENDMERE_DEPS_PREFIX})
list(APPEND CMAKE_PREFIX_PATH ${WENDMERE_DEPS_PREFIX})

set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
find_package(Freetype REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(GTest CONFIG REQUIRED)

foreach(_lib ${ZLIB_LIBRARIES} ${FREETYPE_LIBRARY} ${PNG_LIBRARY} ${JPEG_LIBRARY})
    if(_lib MATCHES "\\.dll\\.a$")
        message(FATAL_ERROR "${_lib} is an import library; everything must link statically")
    endif()
endforeach()
