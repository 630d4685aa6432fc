# Helpers shared by every library folder.

# qf_plugin(<target> SOURCES...): a filter plug-in. Only the entry points the
# filter marks with QF_EXPORT are visible; everything else stays inside.
# Installed beside the dispatcher, under the file name it loads.
function(qf_plugin target)
  add_library(${target} SHARED ${ARGN})
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${target} PRIVATE -Wl,--no-undefined)
  qf_install(${target} ${CMAKE_INSTALL_LIBDIR} "${CMAKE_INSTALL_RPATH}")
endfunction()

# qf_install(<target> <destination> <installed RUNPATH list>): installs a
# library or program whose build-tree copy finds our libraries by the
# absolute build folder and whose installed copy finds them by the RUNPATH
# given. CMake's own rewriting at install time would need a trailing ':'
# on the build-tree RUNPATH, an empty entry that makes every run look for
# libz, libstdc++ and the rest in the current folder first; so the build
# tree gets exactly its folders and the installed copy is rewritten here.
# The rewrite happens in place, so the build-tree value is spelled at
# least as long as the installed one ("/./" steps change no folder).
function(qf_install target destination installed_rpath)
  string(REPLACE ";" ":" installed "${installed_rpath}")
  set(build_dirs ${CMAKE_BUILD_RPATH})
  list(POP_FRONT build_dirs lib_dir)
  string(REPLACE ";" ":" rest "${build_dirs}")
  get_filename_component(lib_parent ${lib_dir} DIRECTORY)
  get_filename_component(lib_name ${lib_dir} NAME)
  set(steps "")
  while(TRUE)
    set(build_rpath "${lib_parent}/${steps}${lib_name}")
    if(rest)
      string(APPEND build_rpath ":${rest}")
    endif()
    string(LENGTH "${build_rpath}" have)
    string(LENGTH "${installed}" need)
    if(have GREATER_EQUAL need)
      break()
    endif()
    string(APPEND steps "./")
  endwhile()
  string(REPLACE ":" ";" build_list "${build_rpath}")
  set_target_properties(${target} PROPERTIES
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "${build_list}")
  install(TARGETS ${target} LIBRARY DESTINATION ${destination}
                            RUNTIME DESTINATION ${destination})
  if(IS_ABSOLUTE "${destination}")
    set(folder "${destination}")
  else()
    set(folder "\${CMAKE_INSTALL_PREFIX}/${destination}")
  endif()
  install(CODE "file(RPATH_CHANGE
    FILE \"\$ENV{DESTDIR}${folder}/$<TARGET_FILE_NAME:${target}>\"
    OLD_RPATH \"${build_rpath}\" NEW_RPATH \"${installed}\")")
endfunction()

# qf_test(<target> SOURCES... LIBS ...): one GoogleTest executable per library,
# registered with CTest suite by suite. LIBS are linked in the order given and
# with --as-needed, so a static library (the filters' test support) comes
# before the plug-in whose entries it calls, or the plug-in is dropped.
function(qf_test target)
  cmake_parse_arguments(QT "" "WORKING_DIRECTORY" "SOURCES;LIBS" ${ARGN})
  if(NOT QF_TESTS)
    return()
  endif()
  add_executable(${target} ${QT_SOURCES})
  target_link_libraries(${target} PRIVATE ${QT_LIBS} GTest::gtest GTest::gtest_main
                        Threads::Threads)
  # The suites' own code (files under a tests folder) only drives the
  # libraries: compiled without optimisation it builds three to four times
  # faster under the sanitizers, which is most of CI's build time, and the
  # library sources a suite compiles in keep the build's optimisation.
  foreach(src IN LISTS QT_SOURCES)
    get_filename_component(abs ${src} ABSOLUTE)
    if(abs MATCHES "/tests/")
      set_property(SOURCE ${src} APPEND PROPERTY COMPILE_OPTIONS -O0)
    endif()
  endforeach()
  if(NOT QT_WORKING_DIRECTORY)
    set(QT_WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  qf_test_suites(${target} WORKING_DIRECTORY ${QT_WORKING_DIRECTORY})
endfunction()

# qf_test_suites(<target> [WORKING_DIRECTORY dir] [TEST_FILTER filter]
#                [TEST_SUFFIX suffix] [PROPERTIES name value ...]):
# registers each GoogleTest suite of <target> as one CTest test named after
# the suite (plus the suffix), found by listing the program's tests once it
# is linked; a failing test is named in the suite's output.
set(QF_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/QfSuites.cmake)
function(qf_test_suites target)
  cmake_parse_arguments(QS "" "WORKING_DIRECTORY;TEST_FILTER;TEST_SUFFIX" "PROPERTIES" ${ARGN})
  if(NOT QS_WORKING_DIRECTORY)
    set(QS_WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}${QS_TEST_SUFFIX}")
  set(props "")
  foreach(p IN LISTS QS_PROPERTIES)
    string(APPEND props " [==[${p}]==]")
  endforeach()
  file(WRITE "${base}_props.txt" "${props}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:${target}> -DOUT=${base}_suites.cmake
            -DWD=${QS_WORKING_DIRECTORY} -DFILTER=${QS_TEST_FILTER}
            -DSUFFIX=${QS_TEST_SUFFIX} -DPROPS=${base}_props.txt -P ${QF_SUITES_SCRIPT}
    BYPRODUCTS ${base}_suites.cmake
    VERBATIM)
  file(WRITE "${base}_include.cmake"
       "if(EXISTS [==[${base}_suites.cmake]==])\n"
       "  include([==[${base}_suites.cmake]==])\n"
       "else()\n"
       "  add_test([==[${target}${QS_TEST_SUFFIX}_NOT_BUILT]==] [==[${target}${QS_TEST_SUFFIX}_NOT_BUILT]==])\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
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

# qf_fuzz(<name> SOURCES... [FUZZ_SOURCES...] [INCLUDES dirs...] [LIBS ...]
#         CORPUS <dir> [MAX_LEN n]):
# one fuzz entry, a source that defines LLVMFuzzerTestOneInput, built twice:
# - under clang, the libFuzzer program <name>: SOURCES compiled with
#   coverage instrumentation, linked with LIBS. With QF_FUZZ (scripts/fuzz.sh
#   sets it) every library is instrumented as well and the entry drives the
#   copies in LIBS; without it, FUZZ_SOURCES (the sources of the library
#   under test) are compiled into the program so that libFuzzer sees at
#   least their edges (the copy in LIBS is then left unused).
#   scripts/fuzz.sh builds and runs it; the manifest fuzz/<name>.env in the
#   build folder tells the script where the corpus is and how long an input
#   may grow (MAX_LEN, 65536 bytes by default);
# - with the tests, under any compiler, <name>_replay: SOURCES with
#   cmake/fuzz_replay.cpp as main, linked with LIBS, and registered as the
#   CTest test <name>_corpus, which feeds every file of CORPUS to the entry
#   once under the build's sanitizers.
# CORPUS (relative to the calling folder) holds the seed fixtures and the
# minimised inputs fuzz runs found that add coverage; keep it small, it runs
# in every ./test.sh. A new entry is one call in <folder>/fuzz/CMakeLists.txt,
# which the folder's CMakeLists.txt adds with add_subdirectory(fuzz) for
# every compiler:
#   qf_fuzz(xls_fuzz SOURCES xls_fuzz.cpp FUZZ_SOURCES ${QF_XLS_SOURCES}
#           INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/..
#           LIBS vyr_txxls vyr_protocol vyr_comm vyr_txif vyr_oscomm olecomp
#           CORPUS corpus)
# (An entry written as a plain add_executable with -fsanitize=fuzzer converts
# by moving its sources into that call and its seeds into corpus/.)
set(QF_FUZZ_REPLAY_MAIN ${CMAKE_CURRENT_LIST_DIR}/fuzz_replay.cpp)
function(qf_fuzz name)
  cmake_parse_arguments(QZ "" "CORPUS;MAX_LEN" "SOURCES;FUZZ_SOURCES;INCLUDES;LIBS" ${ARGN})
  if(NOT QZ_CORPUS OR NOT QZ_SOURCES)
    message(FATAL_ERROR "qf_fuzz(${name}): SOURCES and CORPUS are required")
  endif()
  get_filename_component(corpus ${QZ_CORPUS} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT QZ_MAX_LEN)
    set(QZ_MAX_LEN 65536)
  endif()
  get_filename_component(owner ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz/${name}.env
       "corpus='${corpus}'\nsources='${owner}'\nmax_len=${QZ_MAX_LEN}\n")

  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    if(QF_FUZZ)
      # The libraries are instrumented themselves: the entry drives the one
      # copy in LIBS, so a global a plug-in exports exists once.
      add_executable(${name} ${QZ_SOURCES})
    else()
      add_executable(${name} ${QZ_SOURCES} ${QZ_FUZZ_SOURCES})
    endif()
    target_include_directories(${name} PRIVATE ${QZ_INCLUDES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
    # -nostdlib++ and the C++ library named last: clang's driver would put
    # the C++ library that libFuzzer needs before the shared sanitizer
    # runtime (-shared-libsan), which must come first.
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -nostdlib++)
    target_link_libraries(${name} PRIVATE ${QZ_LIBS} stdc++)
  endif()

  if(QF_TESTS)
    add_executable(${name}_replay ${QZ_SOURCES} ${QF_FUZZ_REPLAY_MAIN})
    target_include_directories(${name}_replay PRIVATE ${QZ_INCLUDES})
    target_link_libraries(${name}_replay PRIVATE ${QZ_LIBS})
    add_test(NAME ${name}_corpus COMMAND ${name}_replay ${corpus})
    set_tests_properties(${name}_corpus PROPERTIES TIMEOUT 300 LABELS fuzz)
  endif()
endfunction()
