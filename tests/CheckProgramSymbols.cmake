# Fails unless PROGRAM (an unstripped link output) defines every variable in
# NAMES: a static library's object file that nothing calls into is left out
# of the link, and with it the variable and its constructor.
#
#   cmake -DNM=<nm> -DPROGRAM=<file> -DPREFIX=<C symbol prefix> "-DNAMES=a;b" -P CheckProgramSymbols.cmake
execute_process(COMMAND ${NM} ${PROGRAM} OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} ${PROGRAM} failed (${result})")
endif()
set(missing)
foreach(name IN LISTS NAMES)
    # A defined data symbol: bss, data or read-only, global or local.
    if(NOT symbols MATCHES "\n[0-9a-fA-F]+ [BbDdRr] ${PREFIX}${name}\n")
        list(APPEND missing ${name})
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "${PROGRAM} lacks: ${missing}")
endif()
message(STATUS "${PROGRAM} defines: ${NAMES}")
