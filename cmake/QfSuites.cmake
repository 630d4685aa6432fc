# Script mode, run when a suite program has been linked: lists its tests and
# writes one CTest test per GoogleTest suite into OUT.
#   -DEXE=program -DOUT=file -DWD=working folder -DFILTER=gtest filter
#   -DSUFFIX=test name suffix -DPROPS=file holding extra test properties
# One process per suite rather than per test: under the sanitizers a
# program's start and its leak check at exit cost more than most tests do,
# and ./test.sh has thousands of them.
if(FILTER)
  set(filter_arg "--gtest_filter=${FILTER}")
endif()
execute_process(COMMAND "${EXE}" --gtest_list_tests ${filter_arg}
                WORKING_DIRECTORY "${WD}" TIMEOUT 60
                OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${rc}):\n${listing}")
endif()
set(props "")
if(PROPS AND EXISTS "${PROPS}")
  file(READ "${PROPS}" props)
endif()
# Suite lines start at the margin and end in a dot (a typed suite adds a
# comment after it); test lines are indented.
string(REGEX MATCHALL "\n[A-Za-z_][A-Za-z0-9_/]*\\." suites "\n${listing}")
set(script "")
foreach(line IN LISTS suites)
  string(REGEX REPLACE "^\n(.*)\\.$" "\\1" suite "${line}")
  set(name "${suite}${SUFFIX}")
  string(APPEND script
    "add_test([==[${name}]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WD}]==] ${props})\n")
endforeach()
file(WRITE "${OUT}" "${script}")
