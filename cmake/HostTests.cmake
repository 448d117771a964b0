# The command-line host's tests: each runs qvhost on a fresh drive folder and
# compares what it printed with a reviewed file of the expected output.
#
#   qv_host_test(NAME <name> ARGS <argument>... [EXPECT <file>]
#                [REPLACE <regex> <text>]... [FORBID <regex>] [TIMEOUT <seconds>])
#   qv_host_test(NAME <name> SCRIPT <shell text> ...)
#
# registers the CTest test qvhost.<name>.  ARGS are the arguments of one
# qvhost run; SCRIPT is a sh script for tests of several runs, which finds
# qvhost and pclxl_check on its PATH and runs in the drive folder ("$DRIVE").  "@DRIVE@" in ARGS stands for the
# drive folder.  Before the run the drive folder
# (<build>/qvhost-tests/<name>, the host's QV_DRIVE_ROOT) is removed, so
# every run starts on a sample printer that keeps nothing.
#
# The output compared is the standard output, then "[stderr]" and the
# standard error when there is any, then "[exit <code>]", normalised: the
# drive folder reads "<drive>", the build folder "<build>", the source folder
# "<source>", the description's source hash (made from the sample files'
# write times) "<hash>", and each REPLACE regex is replaced by its text (for
# what differs from run to run, such as a generated identifier).  The expected file is tests/tools/expected/<name>.txt unless
# EXPECT names another.  On a difference the test prints a unified diff and
# keeps the output in <build>/qvhost-tests/<name>.out.
#
# FORBID is a regex the raw output must not match (sanitizer reports always
# count as forbidden): it fails the test even while regenerating.
#
# To regenerate the expected files after a change of the output, run the
# tests with QV_REGENERATE=1 and review the difference before committing:
#
#   QV_REGENERATE=1 ctest --test-dir build/rel -R '^qvhost[.]'
#   git diff tests/tools/expected/

set(QV_HOST_TEST_EXPECTED_DIR ${PROJECT_SOURCE_DIR}/tests/tools/expected)
set(QV_HOST_TEST_RUNNER ${CMAKE_CURRENT_LIST_DIR}/RunHostTest.cmake)

# A CMake list written as a set() call that reads back element by element.
function(_qv_host_test_list out)
  set(text "")
  foreach(element IN LISTS ARGN)
    string(APPEND text " [==[${element}]==]")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(qv_host_test)
  cmake_parse_arguments(ARG "" "NAME;SCRIPT;EXPECT;FORBID;TIMEOUT" "ARGS;REPLACE" ${ARGN})
  if(NOT ARG_NAME OR (NOT ARG_ARGS AND NOT ARG_SCRIPT))
    message(FATAL_ERROR "qv_host_test needs NAME and ARGS or SCRIPT")
  endif()
  if(NOT ARG_EXPECT)
    set(ARG_EXPECT ${QV_HOST_TEST_EXPECTED_DIR}/${ARG_NAME}.txt)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set(forbid "runtime error|AddressSanitizer|LeakSanitizer")
  if(ARG_FORBID)
    string(APPEND forbid "|${ARG_FORBID}")
  endif()
  set(drive ${CMAKE_BINARY_DIR}/qvhost-tests/${ARG_NAME})
  string(REPLACE "@DRIVE@" "${drive}" ARG_ARGS "${ARG_ARGS}")
  _qv_host_test_list(args ${ARG_ARGS})
  _qv_host_test_list(replace ${ARG_REPLACE})
  set(config ${CMAKE_BINARY_DIR}/qvhost-tests/${ARG_NAME}.cmake)
  file(GENERATE OUTPUT ${config} CONTENT
"set(QV_HOST [==[$<TARGET_FILE:qvhost>]==])
set(QV_PCLXL_CHECK [==[$<TARGET_FILE:pclxl_check>]==])
set(QV_DRIVE [==[${drive}]==])
set(QV_BUILD_DIR [==[${CMAKE_BINARY_DIR}]==])
set(QV_SOURCE_DIR [==[${PROJECT_SOURCE_DIR}]==])
set(QV_EXPECTED [==[${ARG_EXPECT}]==])
set(QV_ARGS${args})
set(QV_SCRIPT [==[${ARG_SCRIPT}]==])
set(QV_REPLACE${replace})
set(QV_FORBID [==[${forbid}]==])
")
  add_test(NAME qvhost.${ARG_NAME}
           COMMAND ${CMAKE_COMMAND} -DQV_HOST_TEST_CONFIG=${config} -P ${QV_HOST_TEST_RUNNER})
  set_tests_properties(qvhost.${ARG_NAME} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()

# The tests of the host's command line itself (its mistakes, help and
# standard forms), with the other host tests.
if(TARGET qvhost AND QV_BUILD_TESTS)
  include(${PROJECT_SOURCE_DIR}/tests/tools/host_mistakes.cmake)
endif()
