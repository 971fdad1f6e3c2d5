# cmake -DDIST=<folder> -DMANIFEST=<file> [-DDATA=<folder>] [-DFILES=<list file>]
#       -P LayOutDist.cmake
#
# Lays out the build's files in DIST without touching what a user put there
# or changed: the dist folder is the user's to fill with pictures and
# quotations. What the build wants there is every file under DATA (as
# data/<its path>) and each line of FILES, "<path in DIST>|<source file>"
# (a later entry for the same path wins).
#
# MANIFEST (kept outside DIST, so it never ships) records each file the
# build laid out with the SHA-256 it had then. A file whose copy still has
# that hash is the build's: it is updated when its source changes and
# removed when its source goes. A file the manifest does not know, or whose
# hash has changed, is the user's and stays as it is; a build file the user
# removed is not laid out again. Without DIST the manifest is void: a fresh
# folder gets everything.
if(NOT DIST OR NOT MANIFEST)
    message(FATAL_ERROR "LayOutDist.cmake needs -DDIST and -DMANIFEST")
endif()

# What the build wants: wanted_<path> = source, in the order met.
set(paths)
if(DATA AND IS_DIRECTORY "${DATA}")
    file(GLOB_RECURSE data_files LIST_DIRECTORIES false RELATIVE "${DATA}" "${DATA}/*")
    list(SORT data_files)
    foreach(rel ${data_files})
        list(APPEND paths "data/${rel}")
        set("wanted_data/${rel}" "${DATA}/${rel}")
    endforeach()
endif()
if(FILES)
    file(STRINGS "${FILES}" entries)
    foreach(entry ${entries})
        string(FIND "${entry}" "|" bar)
        if(bar LESS 1)
            message(FATAL_ERROR "${FILES}: '${entry}' is not <path>|<source>")
        endif()
        string(SUBSTRING "${entry}" 0 ${bar} rel)
        math(EXPR from "${bar} + 1")
        string(SUBSTRING "${entry}" ${from} -1 source)
        if(NOT EXISTS "${source}")
            message(FATAL_ERROR "${FILES}: ${source} (for ${rel}) does not exist")
        endif()
        list(APPEND paths "${rel}")
        set("wanted_${rel}" "${source}")
    endforeach()
endif()
list(REMOVE_DUPLICATES paths)

# What the last layout left: known_<path> = hash.
set(known)
set(have_manifest FALSE)
if(IS_DIRECTORY "${DIST}" AND EXISTS "${MANIFEST}")
    set(have_manifest TRUE)
    file(STRINGS "${MANIFEST}" lines)
    foreach(line ${lines})
        if(line MATCHES "^([0-9a-f]+) (.+)$")
            list(APPEND known "${CMAKE_MATCH_2}")
            set("known_${CMAKE_MATCH_2}" "${CMAKE_MATCH_1}")
        endif()
    endforeach()
endif()

set(manifest_text "")
macro(record rel hash)
    string(APPEND manifest_text "${hash} ${rel}\n")
endmacro()

foreach(rel ${paths})
    set(source "${wanted_${rel}}")
    set(target "${DIST}/${rel}")
    file(SHA256 "${source}" source_hash)
    set(last "${known_${rel}}")
    if(EXISTS "${target}" AND NOT IS_DIRECTORY "${target}")
        file(SHA256 "${target}" target_hash)
    else()
        set(target_hash "")
    endif()
    if(target_hash STREQUAL source_hash)
        record("${rel}" "${source_hash}")
    elseif(NOT EXISTS "${target}" AND NOT last STREQUAL "")
        # Laid out before and removed since: the user's choice stands.
        message(STATUS "dist: ${rel}, which was removed from ${DIST}, is not laid out again")
        record("${rel}" "${last}")
    elseif(NOT EXISTS "${target}" OR (NOT last STREQUAL "" AND target_hash STREQUAL last)
           OR (NOT have_manifest AND rel STREQUAL "wendmere.scr"))
        # New, or the build's own copy of an older source. (A folder laid
        # out before the manifest existed had its program rewritten at every
        # build: that one is the build's too.)
        get_filename_component(folder "${target}" DIRECTORY)
        file(MAKE_DIRECTORY "${folder}")
        file(COPY_FILE "${source}" "${target}")
        record("${rel}" "${source_hash}")
    else()
        message(STATUS "dist: kept ${rel}, changed in ${DIST}; the build's copy would be "
                       "${source} (remove the file to get it)")
    endif()
endforeach()

# Files the build no longer lays out: removed only while they are its own.
foreach(rel ${known})
    if(DEFINED "wanted_${rel}" OR NOT EXISTS "${DIST}/${rel}")
        continue()
    endif()
    file(SHA256 "${DIST}/${rel}" target_hash)
    if(target_hash STREQUAL "${known_${rel}}")
        file(REMOVE "${DIST}/${rel}")
    else()
        message(STATUS "dist: kept ${rel}, changed in ${DIST}, which the build no longer lays out")
    endif()
endforeach()

get_filename_component(manifest_folder "${MANIFEST}" DIRECTORY)
file(MAKE_DIRECTORY "${manifest_folder}")
file(WRITE "${MANIFEST}.new" "${manifest_text}")
file(RENAME "${MANIFEST}.new" "${MANIFEST}")
