# Helpers shared by every library folder.

# qf_plugin(<target> SOURCES...): a filter plug-in. Only the entry points the
# filter marks with QF_EXPORT are visible; everything else stays inside.
function(qf_plugin target)
  add_library(${target} SHARED ${ARGN})
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${target} PRIVATE -Wl,--no-undefined)
endfunction()

# qf_test(<target> SOURCES... LIBS ...): one GoogleTest executable per library,
# registered with CTest test by test.
function(qf_test target)
  cmake_parse_arguments(QT "" "WORKING_DIRECTORY" "SOURCES;LIBS" ${ARGN})
  if(NOT QF_TESTS)
    return()
  endif()
  add_executable(${target} ${QT_SOURCES})
  target_link_libraries(${target} PRIVATE ${QT_LIBS} GTest::gtest GTest::gtest_main
                        Threads::Threads)
  if(NOT QT_WORKING_DIRECTORY)
    set(QT_WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  gtest_discover_tests(${target} WORKING_DIRECTORY ${QT_WORKING_DIRECTORY}
                       DISCOVERY_TIMEOUT 60)
endfunction()
