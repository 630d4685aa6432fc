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
install(TARGETS ${QF_INSTALLED_LIBRARIES} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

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
set_target_properties(quillframe PROPERTIES INSTALL_RPATH "${qf_host_rpath}")
install(TARGETS quillframe RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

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

