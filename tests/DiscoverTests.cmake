# Run by ctest as it starts (an include file of the test folder, see
# wendmere_discover_tests): lists the cases of one test program through
# tools/wine.sh with CMake's own GoogleTest discovery when the program or
# these rules changed, takes out the rule that discovery gives every case,
# that output naming "[  SKIPPED ]" makes it a skip, and registers the cases.
#
# That rule wins over the exit code: GoogleTest prints every case of a suite
# whose set-up failed as skipped, a case may crash after it skipped, and a
# failure's message may hold the words. A case is skipped only by the status
# tools/wine.sh ends with for a run that skipped it and ended 0 with no
# failure (SKIP_RETURN_CODE).
#
# Set by the include file: _wendmere_name, _wendmere_program,
# _wendmere_tests_file, _wendmere_include, _wendmere_discovery (CMake's
# GoogleTestAddTests.cmake) and _wendmere_args (gtest_discover_tests_impl's).
if(NOT EXISTS "${_wendmere_program}")
    add_test(${_wendmere_name}_NOT_BUILT ${_wendmere_name}_NOT_BUILT)
    return()
endif()
if(NOT EXISTS "${_wendmere_tests_file}" OR
   NOT "${_wendmere_tests_file}" IS_NEWER_THAN "${_wendmere_program}" OR
   NOT "${_wendmere_tests_file}" IS_NEWER_THAN "${_wendmere_include}" OR
   NOT "${_wendmere_tests_file}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
    include("${_wendmere_discovery}")
    gtest_discover_tests_impl(${_wendmere_args} CTEST_FILE "${_wendmere_tests_file}")
    file(READ "${_wendmere_tests_file}" _wendmere_tests)
    string(REPLACE " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]" "" _wendmere_tests
           "${_wendmere_tests}")
    if(_wendmere_tests MATCHES "SKIP_REGULAR_EXPRESSION")
        file(REMOVE "${_wendmere_tests_file}")
        message(FATAL_ERROR "CMake's GoogleTest discovery wrote its skip rule in a form "
                            "${CMAKE_CURRENT_LIST_FILE} does not know")
    endif()
    file(WRITE "${_wendmere_tests_file}" "${_wendmere_tests}")
endif()
include("${_wendmere_tests_file}")
