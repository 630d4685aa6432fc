# The built host and libraries find our libraries by absolute folders only.
# An empty entry stands for the folder the program is started in, and a
# relative one for a folder below it: either lets a library dropped where a
# user runs the host (a libz.so.1, say) be loaded in place of the system's.
#
# Run by CTest (build_runpath) with BUILD_DIR.

file(GLOB binaries ${BUILD_DIR}/lib/*.so ${BUILD_DIR}/lib/*.so.* ${BUILD_DIR}/bin/quillframe)
list(LENGTH binaries count)
if(count LESS 10)
  message(FATAL_ERROR "only ${count} binaries found below ${BUILD_DIR}")
endif()
foreach(binary IN LISTS binaries)
  if(IS_SYMLINK ${binary})
    continue()
  endif()
  execute_process(COMMAND readelf -d ${binary} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE dynamic ERROR_VARIABLE stderr)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "readelf -d ${binary}: ${stderr}")
  endif()
  string(REGEX MATCHALL "Library r(un)?path: \\[[^]]*\\]" paths "${dynamic}")
  foreach(path IN LISTS paths)
    string(REGEX REPLACE "^Library r(un)?path: \\[(.*)\\]$" "\\2" value "${path}")
    # Split by hand: list operations would drop empty entries.
    string(REPLACE ":" ";" entries "${value}")
    string(LENGTH "${value}" length)
    string(REGEX MATCH "(^:|::|:$)" empty "${value}")
    if(length EQUAL 0 OR empty)
      message(FATAL_ERROR "${binary}: ${path} has an empty entry")
    endif()
    foreach(entry IN LISTS entries)
      if(NOT entry MATCHES "^/")
        message(FATAL_ERROR "${binary}: ${path} has the relative entry '${entry}'")
      endif()
    endforeach()
  endforeach()
endforeach()
