# Files the program folder holds beside the executables. The empty database is
# generated from db/ (see db/CMakeLists.txt); everything else is copied here.
file(MAKE_DIRECTORY "${PELARIN_PROGRAM_DIR}/DefaultFiles/Reports")
file(MAKE_DIRECTORY "${PELARIN_PROGRAM_DIR}/Tools/Font")
file(MAKE_DIRECTORY "${PELARIN_PROGRAM_DIR}/EmptyDB")

set(PELARIN_SHIPPED_FILES
  "resources/fonts/Vazirmatn-Regular.ttf|Tools/Font/Vazirmatn-Regular.ttf"
  "resources/fonts/Vazirmatn-Bold.ttf|Tools/Font/Vazirmatn-Bold.ttf"
  "resources/fonts/OFL.txt|Tools/Font/OFL.txt"
  "scripts/SetPersianRegion.sh|Tools/SetPersianRegion.sh"
  "resources/Setting.ini|Setting.ini"
)
set(_shipped_outputs)
foreach(pair IN LISTS PELARIN_SHIPPED_FILES)
  string(REPLACE "|" ";" parts "${pair}")
  list(GET parts 0 src)
  list(GET parts 1 dst)
  add_custom_command(OUTPUT "${PELARIN_PROGRAM_DIR}/${dst}"
    COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_SOURCE_DIR}/${src}" "${PELARIN_PROGRAM_DIR}/${dst}"
    DEPENDS "${CMAKE_SOURCE_DIR}/${src}" VERBATIM)
  list(APPEND _shipped_outputs "${PELARIN_PROGRAM_DIR}/${dst}")
endforeach()

# Default report templates, when there are any, go to DefaultFiles/Reports.
file(GLOB _report_templates CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/resources/reports/*.fr3")
foreach(tpl IN LISTS _report_templates)
  get_filename_component(name "${tpl}" NAME)
  add_custom_command(OUTPUT "${PELARIN_PROGRAM_DIR}/DefaultFiles/Reports/${name}"
    COMMAND ${CMAKE_COMMAND} -E copy "${tpl}" "${PELARIN_PROGRAM_DIR}/DefaultFiles/Reports/${name}"
    DEPENDS "${tpl}" VERBATIM)
  list(APPEND _shipped_outputs "${PELARIN_PROGRAM_DIR}/DefaultFiles/Reports/${name}")
endforeach()
add_custom_target(program_folder ALL DEPENDS ${_shipped_outputs})
