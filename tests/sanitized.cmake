# The window tests a second time, over the whole program compiled with
# AddressSanitizer and UndefinedBehaviorSanitizer. The plain runs do not see a
# use after free or a write past an end; these stop at the first one (a list
# detaching from a connection already destroyed at exit was such a fault).
#
# Every area library gets a sanitized twin, zelmo_<area>_sanitized, built from
# the same sources with the same settings and linked along the same lines; each
# chosen test gets a twin <test>_sanitized registered with CTest. No second
# configure of the tree is needed. Turn them off with
# -DZELMO_SANITIZED_WINDOW_TESTS=OFF to halve a developer's build.

option(ZELMO_SANITIZED_WINDOW_TESTS "Run the window tests again under ASan and UBSan" ON)
if(NOT ZELMO_SANITIZED_WINDOW_TESTS)
  return()
endif()

# The window tests: start-up and placement, the four working windows, the whole
# road of a piece of work. -O1 keeps the stacks readable and the build shorter.
set(zelmo_sanitized_tests
    tst_startup tst_window_placement tst_price_list_window tst_price_refresh_window
    tst_project_window
    tst_work_window tst_report_windows tst_report_designer tst_workflow)
set(zelmo_sanitize_flags -O1 -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=all)
set(zelmo_sanitized_env
    "QT_QPA_PLATFORM=offscreen:configfile=${zelmo_test_screen}"
    "LC_ALL=C.UTF-8"
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_init_order=1"
    "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
set(zelmo_twinned zelmo_store zelmo_dbf zelmo_ui zelmo_pricelists zelmo_projects
    zelmo_assembly zelmo_reports zelmo_app zelmo_lib zelmo_test_support)

# The link list with our libraries replaced by their twins.
function(zelmo_sanitized_links out)
  set(mapped)
  foreach(lib ${ARGN})
    if(lib IN_LIST zelmo_twinned)
      list(APPEND mapped ${lib}_sanitized)
    else()
      list(APPEND mapped ${lib})
    endif()
  endforeach()
  set(${out} ${mapped} PARENT_SCOPE)
endfunction()

function(zelmo_absolute_sources target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(absolute)
  foreach(s ${sources})
    if(NOT IS_ABSOLUTE ${s})
      set(s ${dir}/${s})
    endif()
    list(APPEND absolute ${s})
  endforeach()
  set(${out} ${absolute} PARENT_SCOPE)
endfunction()

function(zelmo_copy_build_settings from to)
  foreach(prop INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES COMPILE_DEFINITIONS
               INTERFACE_COMPILE_DEFINITIONS COMPILE_OPTIONS INTERFACE_COMPILE_OPTIONS
               INTERFACE_SYSTEM_INCLUDE_DIRECTORIES INTERFACE_LINK_OPTIONS)
    get_target_property(value ${from} ${prop})
    if(value)
      set_property(TARGET ${to} PROPERTY ${prop} ${value})
    endif()
  endforeach()
  foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(value ${from} ${prop})
    if(value)
      zelmo_sanitized_links(mapped ${value})
      set_property(TARGET ${to} PROPERTY ${prop} ${mapped})
    endif()
  endforeach()
  get_target_property(deps ${from} MANUALLY_ADDED_DEPENDENCIES)
  if(deps)
    add_dependencies(${to} ${deps})
  endif()
endfunction()

foreach(lib ${zelmo_twinned})
  get_target_property(type ${lib} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    add_library(${lib}_sanitized INTERFACE)
  else()
    zelmo_absolute_sources(${lib} sources)
    add_library(${lib}_sanitized STATIC ${sources})
    target_compile_options(${lib}_sanitized PRIVATE ${zelmo_sanitize_flags})
  endif()
  zelmo_copy_build_settings(${lib} ${lib}_sanitized)
endforeach()

foreach(test ${zelmo_sanitized_tests})
  if(NOT TARGET ${test})
    continue()
  endif()
  zelmo_absolute_sources(${test} sources)
  add_executable(${test}_sanitized ${sources})
  zelmo_copy_build_settings(${test} ${test}_sanitized)
  target_compile_options(${test}_sanitized PRIVATE ${zelmo_sanitize_flags})
  target_link_options(${test}_sanitized PRIVATE ${zelmo_sanitize_flags})
  add_test(NAME ${test}_sanitized COMMAND ${test}_sanitized)
  set_tests_properties(${test}_sanitized PROPERTIES ENVIRONMENT "${zelmo_sanitized_env}"
                       TIMEOUT 900)
endforeach()
