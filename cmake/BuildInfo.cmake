# The program's version and build date, compiled into the core as its own
# version resource.
#
# Included from the top-level CMakeLists: the version goes into
# generated/buildinfo.h at configure time, and a target that runs at every build
# writes the build date into generated/builddate.cpp.
# Run as a script (cmake -DOUT=<file> -P BuildInfo.cmake): writes that file. It is
# rewritten only when the date changes, so an ordinary rebuild compiles nothing.
# SOURCE_DATE_EPOCH, when set, is the build time (as a UTC date); otherwise the
# local date of the build.

function(pelarin_write_build_date out)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    # string(TIMESTAMP) takes SOURCE_DATE_EPOCH instead of the clock.
    string(TIMESTAMP date "%Y/%m/%d" UTC)
  else()
    string(TIMESTAMP date "%Y/%m/%d")
  endif()
  file(WRITE "${out}.tmp"
    "// Generated at every build by cmake/BuildInfo.cmake.\n"
    "const char *PelarinBuildDate() { return \"${date}\"; }\n")
  file(COPY_FILE "${out}.tmp" "${out}" ONLY_IF_DIFFERENT)
  file(REMOVE "${out}.tmp")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT OUT)
    message(FATAL_ERROR "BuildInfo.cmake: give the output file with -DOUT=<file>")
  endif()
  pelarin_write_build_date("${OUT}")
  return()
endif()

configure_file(${CMAKE_SOURCE_DIR}/src/common/buildinfo.h.in
               ${CMAKE_BINARY_DIR}/generated/buildinfo.h @ONLY)

set(PELARIN_BUILD_DATE_SOURCE ${CMAKE_BINARY_DIR}/generated/builddate.cpp)
pelarin_write_build_date(${PELARIN_BUILD_DATE_SOURCE})
add_custom_target(pelarin_build_date
  COMMAND ${CMAKE_COMMAND} -DOUT=${PELARIN_BUILD_DATE_SOURCE} -P ${CMAKE_CURRENT_LIST_FILE}
  BYPRODUCTS ${PELARIN_BUILD_DATE_SOURCE}
  COMMENT "Build date"
  VERBATIM)

# The core is defined in src/: attach the date to it once every folder is read.
function(pelarin_attach_build_date)
  target_sources(pelarin_core PRIVATE ${PELARIN_BUILD_DATE_SOURCE})
  add_dependencies(pelarin_core pelarin_build_date)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL pelarin_attach_build_date)
