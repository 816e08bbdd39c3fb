# The default printed-report template goes beside the executable, but only when none is
# there: the user edits that file in the report designer, and a build must not undo it.
# The build step runs this same file as a script (cmake -P), which does the copying.
if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT EXISTS "${TARGET}")
    get_filename_component(target_dir "${TARGET}" DIRECTORY)
    file(MAKE_DIRECTORY "${target_dir}")
    file(COPY_FILE "${SOURCE}" "${TARGET}")
  endif()
  return()
endif()

set(ZELMO_DEFAULT_REPORT_TEMPLATE ${CMAKE_SOURCE_DIR}/src/reports/engine/form1.lrf)
add_custom_target(report_template ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${ZELMO_DEFAULT_REPORT_TEMPLATE}
          -DTARGET=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/form1.lrf
          -P ${CMAKE_CURRENT_LIST_FILE}
  VERBATIM)
add_dependencies(zelmo report_template)

# Built in as well, for when the file beside the executable is missing or damaged.
qt_add_resources(zelmo_reports zelmo_default_report_template
  PREFIX "/reports"
  BASE ${CMAKE_SOURCE_DIR}/src/reports/engine
  FILES ${ZELMO_DEFAULT_REPORT_TEMPLATE})
