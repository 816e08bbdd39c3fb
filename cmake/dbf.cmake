# The DBF reader's extras: the zelmo-dbf tool and, in a clang build, the fuzzer.

# The tool keeps its main() under src/dbf/tool, which the area glob would put into the
# library; take it out again.
get_target_property(zelmo_dbf_sources zelmo_dbf SOURCES)
list(FILTER zelmo_dbf_sources EXCLUDE REGEX "/src/dbf/tool/")
set_property(TARGET zelmo_dbf PROPERTY SOURCES ${zelmo_dbf_sources})

add_executable(zelmo-dbf ${CMAKE_SOURCE_DIR}/src/dbf/tool/zelmo_dbf_main.cpp)
target_link_libraries(zelmo-dbf PRIVATE zelmo_dbf)

# What the fuzzer and the sanitizer test compile again with their own flags: the reader
# without the Qt model.
set(ZELMO_DBF_READER_SOURCES
    ${CMAKE_SOURCE_DIR}/src/dbf/dbf_table.cpp
    ${CMAKE_SOURCE_DIR}/src/dbf/code_pages.cpp)

option(ZELMO_FUZZ "Build the libFuzzer target fuzz_dbf (needs clang++)" OFF)
if(ZELMO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZELMO_FUZZ needs clang++: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  add_executable(fuzz_dbf ${CMAKE_SOURCE_DIR}/tests/dbf/fuzz_dbf.cpp ${ZELMO_DBF_READER_SOURCES})
  target_include_directories(fuzz_dbf PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(fuzz_dbf PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
  target_link_options(fuzz_dbf PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_dbf PRIVATE Qt6::Core)
  set_target_properties(fuzz_dbf PROPERTIES AUTOMOC OFF)
endif()
