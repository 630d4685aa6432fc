# What `cmake --install` puts under the prefix:
#   <libdir>/                 every library and plug-in, in the one folder the
#                             dispatcher loads plug-ins from (its own); each
#                             finds the others by the RUNPATH $ORIGIN
#   <libdir>/pkgconfig/quillframe.pc and <libdir>/cmake/Quillframe/
#                             for programs that link the dispatcher
#   <includedir>/quillframe/  vyr_txif.h and the headers it includes
#   <bindir>/quillframe       the host
#   <datadir>/java/quillframe.jar (with libvyrjava in <libdir>)
# Test programs, fuzz replays and the tests' stand-in filters stay in the
# build tree. The plug-ins install themselves (qf_plugin).

set(QF_INSTALLED_LIBRARIES
  vyr_cconv vyr_comm vyr_txif vyr_ztgralzwmp vyr_conf vyr_oscomm ZtCommonQuillframe
  vyr_dtct OoxCommonQuillframe odf_base vyr_zadazirurure vyr_zirezodu)
if(TARGET vyrjava)
  list(APPEND QF_INSTALLED_LIBRARIES vyrjava)
endif()
foreach(library IN LISTS QF_INSTALLED_LIBRARIES)
  qf_install(${library} ${CMAKE_INSTALL_LIBDIR} "${CMAKE_INSTALL_RPATH}")
endforeach()

# Programs bind to the dispatcher's SONAME, so a later release that breaks
# its entries can sit beside this one. The plug-ins keep the plain names the
# dispatcher opens, and libvyrjava the one System.loadLibrary asks for.
set_target_properties(vyr_txif PROPERTIES
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR})

file(RELATIVE_PATH qf_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set(qf_host_rpath ${CMAKE_INSTALL_RPATH})
list(REMOVE_ITEM qf_host_rpath "$ORIGIN")
list(PREPEND qf_host_rpath "$ORIGIN/${qf_bin_to_lib}")
qf_install(quillframe ${CMAKE_INSTALL_BINDIR} "${qf_host_rpath}")

set(QF_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/quillframe)
install(FILES
  ${PROJECT_SOURCE_DIR}/platform/vyr_txif/include/vyr_txif.h
  ${PROJECT_SOURCE_DIR}/dtct/include/vyr_dtct.h
  ${PROJECT_SOURCE_DIR}/platform/protocol/include/vyr_protocol.h
  DESTINATION ${QF_INSTALL_INCLUDEDIR})

if(TARGET vyrjava_jar)
  install_jar(vyrjava_jar DESTINATION ${CMAKE_INSTALL_DATADIR}/java)
endif()

# pkg-config and the CMake package find the tree from where they lie, so an
# installed tree may be moved as a whole (its RUNPATHs are relative too).
file(RELATIVE_PATH QF_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" QF_PC_TO_PREFIX "${QF_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/quillframe.pc.in
               ${PROJECT_BINARY_DIR}/package/quillframe.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/quillframe.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

include(CMakePackageConfigHelpers)
set(QF_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quillframe)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QuillframeConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/QuillframeConfig.cmake
  INSTALL_DESTINATION ${QF_INSTALL_CMAKEDIR}
  PATH_VARS CMAKE_INSTALL_LIBDIR QF_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/QuillframeConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/QuillframeConfig.cmake
              ${PROJECT_BINARY_DIR}/package/QuillframeConfigVersion.cmake
        DESTINATION ${QF_INSTALL_CMAKEDIR})

# The test installs this build into a prefix of its own and builds the
# README's example against it both ways. A sanitized tree's libraries need
# the sanitizer runtime in the program too.
if(QF_TESTS)
  set(qf_example_flags "")
  set(qf_jar "")
  if(TARGET vyrjava_jar)
    set(qf_jar ${CMAKE_INSTALL_DATADIR}/java/quillframe.jar)
  endif()
  if(QF_SANITIZE)
    set(qf_example_flags "-fsanitize=address,undefined")
    if(CMAKE_C_COMPILER_ID STREQUAL "Clang")
      string(APPEND qf_example_flags " -shared-libsan -Wl,-rpath,${QF_SANITIZER_RUNTIME_DIR}")
    endif()
  endif()
  add_test(NAME install_and_link
           COMMAND ${CMAKE_COMMAND}
                   -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DBUILD_DIR=${PROJECT_BINARY_DIR}
                   -DWORK_DIR=${PROJECT_BINARY_DIR}/install-test
                   -DLIBDIR=${CMAKE_INSTALL_LIBDIR} -DBINDIR=${CMAKE_INSTALL_BINDIR}
                   -DINCLUDEDIR=${QF_INSTALL_INCLUDEDIR} -DCMAKEDIR=${QF_INSTALL_CMAKEDIR}
                   -DJAR=${qf_jar}
                   -DC_COMPILER=${CMAKE_C_COMPILER} -DPKG_CONFIG=${PKG_CONFIG_EXECUTABLE}
                   "-DGENERATOR=${CMAKE_GENERATOR}" "-DEXAMPLE_FLAGS=${qf_example_flags}"
                   -P ${PROJECT_SOURCE_DIR}/tests/install/install_test.cmake)
  set_tests_properties(install_and_link PROPERTIES TIMEOUT 300 LABELS install)
  add_test(NAME build_runpath
           COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR}
                   -P ${PROJECT_SOURCE_DIR}/tests/install/build_runpath_test.cmake)
endif()
