# Fails unless the dist folder's font licence reads right on Windows and is
# whole there: every line ends CRLF, the notice it comes from is in it, and so
# is the text of every file that notice names by an absolute path. Then the
# step that writes it must refuse a notice naming a file that is not there,
# and leave no licence behind.
#
#   cmake -DLICENSE=<dist licence> -DNOTICE=<its source> -DSCRIPT=<FontLicense.cmake>
#         -DWORK=<scratch folder> -P CheckFontLicense.cmake

# The file's text; fails unless every line ends CRLF. file(READ) drops the CR
# of a CRLF, so the line ends are checked on the bytes.
function(read_windows_text path out)
    file(READ "${path}" hex HEX)
    string(REGEX REPLACE "(..)" " \\1" bytes "${hex}")
    string(REPLACE " 0d 0a" "" rest "${bytes}")
    if(rest MATCHES " 0a")
        message(FATAL_ERROR "${path} has a line that ends LF, not CRLF")
    endif()
    if(rest MATCHES " 0d")
        message(FATAL_ERROR "${path} has a CR that ends no line")
    endif()
    if(NOT hex MATCHES "0d0a$")
        message(FATAL_ERROR "${path} does not end with CRLF")
    endif()
    file(READ "${path}" text)
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Fails unless part is in whole (both as file(READ) gives them).
function(require_text whole part what)
    string(REGEX REPLACE "\n+$" "" part "${part}")
    string(FIND "${whole}" "${part}" at)
    if(at LESS 0)
        message(FATAL_ERROR "${LICENSE} does not carry ${what}")
    endif()
endfunction()

read_windows_text("${LICENSE}" licence)
# UTF-8 with a byte-order mark: Notepad then shows accented names right.
file(READ "${LICENSE}" head LIMIT 3 HEX)
if(NOT head STREQUAL "efbbbf")
    message(FATAL_ERROR "${LICENSE} does not start with UTF-8's byte-order mark")
endif()
file(READ "${NOTICE}" notice)
require_text("${licence}" "${notice}" "the notice of ${NOTICE}")

# Whatever the notice names by an absolute path (not a web address), on any
# line of the result.
string(REGEX MATCHALL "(^|[ \t\n(])/[A-Za-z0-9._+/-]*[A-Za-z0-9_+-]" named "${licence}")
set(paths)
foreach(match IN LISTS named)
    string(REGEX REPLACE "^[ \t\n(]" "" path "${match}")
    list(APPEND paths "${path}")
endforeach()
list(REMOVE_DUPLICATES paths)
foreach(path IN LISTS paths)
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "${LICENSE} names ${path}, which is neither here nor in it")
    endif()
    file(READ "${path}" named_text)
    require_text("${licence}" "${named_text}" "the text of ${path}, which it names")
endforeach()
list(LENGTH paths count)
message(STATUS "${LICENSE}: CRLF throughout; the notice and the ${count} files it names are in it")

# A notice that names a file this machine lacks.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/copyright" "Upstream-Author: see ${WORK}/AUTHORS for the list\n")
execute_process(
    COMMAND ${CMAKE_COMMAND} -DNOTICE=${WORK}/copyright -DOUT=${WORK}/LICENSE.txt -P ${SCRIPT}
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error)
if(result EQUAL 0 OR EXISTS "${WORK}/LICENSE.txt")
    message(FATAL_ERROR "a notice naming the missing ${WORK}/AUTHORS was written:\n${error}")
endif()
if(NOT error MATCHES "/AUTHORS,")
    message(FATAL_ERROR "the refusal does not name the missing file:\n${error}")
endif()
message(STATUS "a notice naming a missing file is refused")
