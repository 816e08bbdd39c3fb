# The LibreOffice bridge of the spreadsheet export. Debian's libreoffice-dev ships only
# the UNO runtime headers; the com/sun/star interface headers are generated here from
# the office's own type libraries, so they always match the installed office.
# Without LibreOffice the export is built as a stub that says so when used.

set(ZELMO_LO_PROGRAM /usr/lib/libreoffice/program CACHE PATH "LibreOffice program folder")
find_program(ZELMO_CPPUMAKER cppumaker PATHS /usr/lib/libreoffice/sdk/bin NO_DEFAULT_PATH)
find_path(ZELMO_UNO_INCLUDE cppuhelper/bootstrap.hxx PATHS /usr/include/libreoffice NO_DEFAULT_PATH)

set(zelmo_uno_libs
    ${ZELMO_LO_PROGRAM}/libuno_cppu.so.3
    ${ZELMO_LO_PROGRAM}/libuno_cppuhelpergcc3.so.3
    ${ZELMO_LO_PROGRAM}/libuno_sal.so.3
    ${ZELMO_LO_PROGRAM}/libuno_salhelpergcc3.so.3)
set(zelmo_uno_rdbs ${ZELMO_LO_PROGRAM}/types.rdb ${ZELMO_LO_PROGRAM}/types/offapi.rdb)

set(ZELMO_HAVE_UNO ON)
foreach(f ${zelmo_uno_libs} ${zelmo_uno_rdbs} ${ZELMO_LO_PROGRAM}/soffice)
  if(NOT EXISTS ${f})
    set(ZELMO_HAVE_UNO OFF)
  endif()
endforeach()
if(NOT ZELMO_CPPUMAKER OR NOT ZELMO_UNO_INCLUDE)
  set(ZELMO_HAVE_UNO OFF)
endif()

set(zelmo_calc_dir ${CMAKE_SOURCE_DIR}/src/reports/calc)
if(NOT ZELMO_HAVE_UNO)
  message(STATUS "LibreOffice SDK not found: the spreadsheet export is left out")
  target_sources(zelmo_reports PRIVATE ${zelmo_calc_dir}/calc_export_missing_uno.cpp)
  return()
endif()

# All of the office API: generating it takes under a second, and a stamp keeps it
# from being redone on every build.
set(zelmo_uno_gen ${CMAKE_BINARY_DIR}/uno_headers)
add_custom_command(
  OUTPUT ${zelmo_uno_gen}/stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${zelmo_uno_gen}/com
  COMMAND ${ZELMO_CPPUMAKER} -Gc -O${zelmo_uno_gen} ${zelmo_uno_rdbs}
  COMMAND ${CMAKE_COMMAND} -E touch ${zelmo_uno_gen}/stamp
  DEPENDS ${zelmo_uno_rdbs}
  COMMENT "Generating the LibreOffice UNO headers"
  VERBATIM)
add_custom_target(zelmo_uno_headers DEPENDS ${zelmo_uno_gen}/stamp)

# Everything that includes UNO headers: the bridge here, and the tests of tests/calc.
add_library(zelmo_uno INTERFACE)
add_dependencies(zelmo_uno zelmo_uno_headers)
target_include_directories(zelmo_uno SYSTEM INTERFACE ${zelmo_uno_gen} ${ZELMO_UNO_INCLUDE})
target_compile_definitions(zelmo_uno INTERFACE LINUX UNX CPPU_ENV=gcc3)
# Linked by full path: the symlinks in the system library folder do not link.
target_link_libraries(zelmo_uno INTERFACE ${zelmo_uno_libs})
# The libraries live outside the loader's search path; cppu::bootstrap also finds
# soffice next to them.
target_link_options(zelmo_uno INTERFACE "LINKER:-rpath,${ZELMO_LO_PROGRAM}")

target_sources(zelmo_reports PRIVATE
  ${zelmo_calc_dir}/calc_document_uno.cpp
  ${zelmo_calc_dir}/calc_export_uno.cpp)
add_dependencies(zelmo_reports zelmo_uno_headers)
target_link_libraries(zelmo_reports PUBLIC zelmo_uno)
target_compile_definitions(zelmo_reports PUBLIC ZELMO_HAVE_UNO)
# The export checks, before it starts an office, that this one can show a window.
# A target property, not a source one: the sanitized twins in tests/ copy it.
target_compile_definitions(zelmo_reports PRIVATE ZELMO_LO_PROGRAM="${ZELMO_LO_PROGRAM}")
