# cmake -DNOTICE=<licence file> -DOUT=<file> -P FontLicense.cmake
#
# Writes the font's licence so that it reads right on Windows and stands on
# its own there: CRLF line ends, and after the notice the text of every file
# it names by an absolute path. A font package's copyright file points to its
# list of authors and to the system's copy of a licence, paths that mean
# nothing on the machine the dist folder is copied to. A named file that is
# not there stops the step instead of leaving a reference to nothing.
#
# The result is UTF-8 with a byte-order mark, so that Notepad shows the
# authors' accented names right. OUT is rewritten only when its text changes.
foreach(var NOTICE OUT)
    if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
        message(FATAL_ERROR "FontLicense.cmake: give -D${var}=...")
    endif()
endforeach()
if(NOT EXISTS "${NOTICE}" OR IS_DIRECTORY "${NOTICE}")
    message(FATAL_ERROR "${NOTICE}: no such file (the font's licence)")
endif()

file(READ "${NOTICE}" notice)

# An absolute path starts a line or follows a blank or "(": the slashes of a
# web address follow a colon or another slash. A full stop or quote after it
# ends the sentence, not the name.
string(REGEX MATCHALL "(^|[ \t\n(])/[A-Za-z0-9._+/-]*[A-Za-z0-9_+-]" named "${notice}")
set(references)
foreach(match IN LISTS named)
    string(REGEX REPLACE "^[ \t\n(]" "" path "${match}")
    list(APPEND references "${path}")
endforeach()
list(REMOVE_DUPLICATES references)

set(text "${notice}")
foreach(path IN LISTS references)
    if(NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
        message(FATAL_ERROR "${NOTICE} names ${path}, which is not here to go with it")
    endif()
    file(READ "${path}" named_text)
    string(REGEX REPLACE "\n+$" "" text "${text}")
    string(APPEND text "\n\n"
        "------------------------------------------------------------------------\n"
        "${path}, which the notice above names:\n"
        "------------------------------------------------------------------------\n"
        "\n"
        "${named_text}")
endforeach()

# file(READ) has dropped the CR of each CRLF already; a lone CR is no line end.
string(REPLACE "\r" "" text "${text}")
string(REGEX REPLACE "\n+$" "" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}\n")
string(ASCII 239 187 191 bom)

file(WRITE "${OUT}.new" "${bom}${text}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
