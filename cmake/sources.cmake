# The table sources' extras: the zelmo-table tool, and zelmo-dbf, its first name, which
# scripts and habits still call.

# The tool keeps its main() under src/sources/tool, which the area glob would put into
# the library; take it out again.
get_target_property(zelmo_sources_sources zelmo_sources SOURCES)
list(FILTER zelmo_sources_sources EXCLUDE REGEX "/src/sources/tool/")
set_property(TARGET zelmo_sources PROPERTY SOURCES ${zelmo_sources_sources})

foreach(tool zelmo-table zelmo-dbf)
  add_executable(${tool} ${CMAKE_SOURCE_DIR}/src/sources/tool/zelmo_table_main.cpp)
  target_link_libraries(${tool} PRIVATE zelmo_sources)
endforeach()

# What the fuzzers and the sanitizer test compile again with their own flags: the
# readers without the Qt model.
set(ZELMO_SOURCES_READER_SOURCES
    ${CMAKE_SOURCE_DIR}/src/sources/cell_values.cpp
    ${CMAKE_SOURCE_DIR}/src/sources/compound_file.cpp
    ${CMAKE_SOURCE_DIR}/src/sources/csv_table.cpp
    ${CMAKE_SOURCE_DIR}/src/sources/dbf_source.cpp
    ${CMAKE_SOURCE_DIR}/src/sources/ods_table.cpp
    ${CMAKE_SOURCE_DIR}/src/sources/sheet_cells.cpp
    ${CMAKE_SOURCE_DIR}/src/sources/table_source.cpp
    ${CMAKE_SOURCE_DIR}/src/sources/workbook_sheets.cpp
    ${CMAKE_SOURCE_DIR}/src/sources/xml_scanner.cpp
    ${CMAKE_SOURCE_DIR}/src/sources/xls_table.cpp
    ${CMAKE_SOURCE_DIR}/src/sources/xlsx_table.cpp
    ${CMAKE_SOURCE_DIR}/src/sources/zip_archive.cpp
    ${ZELMO_DBF_READER_SOURCES})
