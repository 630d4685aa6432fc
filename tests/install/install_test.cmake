# Installs the build tree into a prefix of its own and checks that the
# installed tree stands alone: exactly the deliverables are there, every
# binary finds its libraries inside the prefix, the installed host extracts
# text through the installed plug-ins, and the README's example builds and
# runs against the tree through pkg-config and through find_package.
# Run by CTest (install_and_link) with SOURCE_DIR, BUILD_DIR, WORK_DIR,
# LIBDIR, BINDIR, INCLUDEDIR, CMAKEDIR, JAR (empty without Java),
# C_COMPILER, PKG_CONFIG, GENERATOR and EXAMPLE_FLAGS.
cmake_minimum_required(VERSION 3.18)

set(prefix ${WORK_DIR}/prefix)
set(fixture ${SOURCE_DIR}/tests/install/fixtures/greeting.html)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
# Nothing may lead the installed tree back to the build tree.
unset(ENV{QUILLFRAME_FILTER_DIR})
unset(ENV{LD_LIBRARY_PATH})
set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
separate_arguments(example_flags UNIX_COMMAND "${EXAMPLE_FLAGS}")

# run(<out var> <command>...): the command's standard output; any other exit
# status than 0 fails the test with what the command said.
function(run out)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE stdout
                  ERROR_VARIABLE stderr)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " cmd "${ARGN}")
    message(FATAL_ERROR "${cmd}\nexit: ${rc}\n${stdout}\n${stderr}")
  endif()
  set(${out} "${stdout}" PARENT_SCOPE)
endfunction()

run(ignored ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# Exactly the deliverables: every library of the build's library folder
# (plug-ins included, the tests' stand-ins live elsewhere), the host, the
# public headers, the two package descriptions and the jar.
file(GLOB built RELATIVE ${BUILD_DIR}/lib ${BUILD_DIR}/lib/*.so ${BUILD_DIR}/lib/*.so.*)
set(expected ${BINDIR}/quillframe ${LIBDIR}/pkgconfig/quillframe.pc
    ${CMAKEDIR}/QuillframeConfig.cmake ${CMAKEDIR}/QuillframeConfigVersion.cmake
    ${INCLUDEDIR}/vyr_txif.h ${INCLUDEDIR}/vyr_dtct.h ${INCLUDEDIR}/vyr_protocol.h ${JAR})
foreach(name IN LISTS built)
  list(APPEND expected ${LIBDIR}/${name})
endforeach()
file(GLOB_RECURSE installed RELATIVE ${prefix} LIST_DIRECTORIES false ${prefix}/*)
list(SORT expected)
list(SORT installed)
if(NOT installed STREQUAL expected)
  set(missing ${expected})
  list(REMOVE_ITEM missing ${installed})
  set(extra ${installed})
  list(REMOVE_ITEM extra ${expected})
  message(FATAL_ERROR "not installed: ${missing}\ninstalled, but no deliverable: ${extra}")
endif()
# The dispatcher lies beside plug-ins under the names it opens (so the
# comparison above was not one of two empty folders), and its link name
# leads to its SONAME.
foreach(name libvyr_txif.so libvyr_txdoc.so libvyr_txhtml.so)
  if(NOT EXISTS ${prefix}/${LIBDIR}/${name})
    message(FATAL_ERROR "${name} is not installed")
  endif()
endforeach()
file(READ_SYMLINK ${prefix}/${LIBDIR}/libvyr_txif.so soname)
if(NOT soname MATCHES "^libvyr_txif\\.so\\.[0-9]+$")
  message(FATAL_ERROR "libvyr_txif.so points at ${soname}, not at a SONAME")
endif()

# Each installed binary looks for libraries only beside itself (the host:
# in the library folder) and never in the build tree; with the set of
# libraries above complete, everything it needs of ours is there.
file(GLOB binaries ${prefix}/${LIBDIR}/*.so ${prefix}/${BINDIR}/quillframe)
foreach(binary IN LISTS binaries)
  run(dynamic readelf -d ${binary})
  if(binary MATCHES "/${BINDIR}/quillframe$")
    set(origin "$ORIGIN/../${LIBDIR}")
  else()
    set(origin "$ORIGIN")
  endif()
  if(NOT dynamic MATCHES "Library runpath: \\[([^]]*)\\]")
    message(FATAL_ERROR "${binary} has no RUNPATH")
  endif()
  set(runpath "${CMAKE_MATCH_1}")
  string(FIND "${runpath}:" "${origin}:" at)
  string(FIND "${runpath}" "${BUILD_DIR}" build_at)
  if(NOT at EQUAL 0 OR NOT build_at EQUAL -1)
    message(FATAL_ERROR "${binary}: RUNPATH ${runpath}, not ${origin} first")
  endif()
  # No empty entry (the current folder) and nothing relative to it: only
  # folders found from the binary's own place, or absolute ones.
  string(REGEX MATCH "(^:|::|:$)" empty "${runpath}")
  string(REPLACE ":" ";" entries "${runpath}")
  foreach(entry IN LISTS entries)
    if(NOT entry MATCHES "^(\\$ORIGIN|/)")
      set(empty TRUE)
    endif()
  endforeach()
  if(empty OR runpath STREQUAL "")
    message(FATAL_ERROR "${binary}: RUNPATH ${runpath} has an empty or relative entry")
  endif()
endforeach()

# The installed host, and the example built both ways, give the same text
# (the host asked for the library's own form, mark and CR LF, which is what
# the example writes).
run(ignored ${prefix}/${BINDIR}/quillframe ${fixture} --bom --crlf -o ${WORK_DIR}/host.txt)

run(cflags ${PKG_CONFIG} --cflags quillframe)
run(libs ${PKG_CONFIG} --libs quillframe)
run(libdir ${PKG_CONFIG} --variable=libdir quillframe)
separate_arguments(cflags UNIX_COMMAND "${cflags}")
separate_arguments(libs UNIX_COMMAND "${libs}")
string(STRIP "${libdir}" libdir)
run(ignored ${C_COMPILER} -Wall -Wextra -Werror ${example_flags} ${cflags}
    ${SOURCE_DIR}/examples/extract.c ${libs} -Wl,-rpath,${libdir} -o ${WORK_DIR}/extract-pc)
run(said ${WORK_DIR}/extract-pc ${fixture} ${WORK_DIR}/pc.txt)
if(NOT said STREQUAL "${fixture}: status 0\n")
  message(FATAL_ERROR "extract (pkg-config) said: ${said}")
endif()

run(ignored ${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples -B ${WORK_DIR}/example -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${C_COMPILER}
    "-DCMAKE_C_FLAGS=-Wall -Wextra -Werror ${EXAMPLE_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${EXAMPLE_FLAGS}")
run(ignored ${CMAKE_COMMAND} --build ${WORK_DIR}/example)
run(said ${WORK_DIR}/example/extract ${fixture} ${WORK_DIR}/cmake.txt)
if(NOT said STREQUAL "${fixture}: status 0\n")
  message(FATAL_ERROR "extract (find_package) said: ${said}")
endif()

file(READ ${WORK_DIR}/host.txt text)
foreach(line "{Installed}" "Text from an installed tree: café & crème.")
  string(FIND "${text}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "\"${line}\" is missing from the installed host's text:\n${text}")
  endif()
endforeach()
file(SHA256 ${WORK_DIR}/host.txt host)
foreach(out pc cmake)
  file(SHA256 ${WORK_DIR}/${out}.txt sum)
  if(NOT sum STREQUAL host)
    file(READ ${WORK_DIR}/${out}.txt other)
    message(FATAL_ERROR "extract (${out}) wrote another text:\n${other}\nthan the host:\n${text}")
  endif()
endforeach()

# The README shows these very files, indented as code.
file(READ ${SOURCE_DIR}/README.md readme)
foreach(example extract.c CMakeLists.txt)
  file(READ ${SOURCE_DIR}/examples/${example} block)
  string(REGEX REPLACE "\n$" "" block "${block}")
  string(REPLACE "\n" "\n    " block "    ${block}")
  string(APPEND block "\n")
  string(REGEX REPLACE "\n    \n" "\n\n" block "${block}")
  string(FIND "${readme}" "${block}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "README.md does not show examples/${example} as it is:\n${block}")
  endif()
endforeach()
