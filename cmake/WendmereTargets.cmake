# Helpers shared by the top-level and tests/ CMake files.

# wendmere_glob(<var> <pattern>...): sources by folder glob, re-checked on every
# build so a new .cpp needs no CMake edit. An empty result becomes one empty
# generated source, so a library target exists while its folders are empty.
function(wendmere_glob var)
    set(patterns)
    foreach(p ${ARGN})
        list(APPEND patterns ${CMAKE_SOURCE_DIR}/${p})
    endforeach()
    file(GLOB files CONFIGURE_DEPENDS ${patterns})
    if(NOT files)
        set(empty ${CMAKE_BINARY_DIR}/generated/${var}_empty.cpp)
        if(NOT EXISTS ${empty})
            file(WRITE ${empty} "// Stands in while the folder has no sources.\n")
        endif()
        set(files ${empty})
    endif()
    set(${var} ${files} PARENT_SCOPE)
endfunction()

# Project code builds warning-free with these on both targets.
function(wendmere_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
