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

# qf_check_exports(<target> <version script>): a test that the shared
# library defines exactly the names the version script lists as global.
function(qf_check_exports target map)
  if(NOT QF_TESTS)
    return()
  endif()
  add_test(NAME ${target}_exports
           COMMAND ${CMAKE_COMMAND} -DLIB=$<TARGET_FILE:${target}> -DMAP=${map}
                   -P ${PROJECT_SOURCE_DIR}/cmake/CheckExports.cmake)
endfunction()
