# The DBF reader's extras: in a clang build, the fuzzer.

# What the fuzzer and the sanitizer test compile again with their own flags: the reader
# without the Qt model.
set(ZELMO_DBF_READER_SOURCES
    ${CMAKE_SOURCE_DIR}/src/dbf/dbf_table.cpp
    ${CMAKE_SOURCE_DIR}/src/codepages/code_pages.cpp)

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
