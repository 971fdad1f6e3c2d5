# Fails unless PROGRAM's PE header says it may address above 2 GB: a 32-bit
# program with a picture's texture and the runtime's copies of it needs the
# 4 GB that 64-bit Windows and Wine then give it.
#
#   cmake -DOBJDUMP=<objdump> -DPROGRAM=<file> -P CheckProgramLargeAddress.cmake
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE header RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed (${result})")
endif()
if(NOT header MATCHES "\n[ \t]*large address aware\n")
    message(FATAL_ERROR "${PROGRAM} is not large-address-aware")
endif()
message(STATUS "${PROGRAM} is large-address-aware")
