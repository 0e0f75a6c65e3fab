# Build time (honours SOURCE_DATE_EPOCH for reproducible builds) and version,
# compiled into the core as the program's own version resource.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(PELARIN_BUILD_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  string(TIMESTAMP PELARIN_BUILD_EPOCH "%s" UTC)
endif()
configure_file(${CMAKE_SOURCE_DIR}/src/common/buildinfo.h.in
               ${CMAKE_BINARY_DIR}/generated/buildinfo.h @ONLY)
