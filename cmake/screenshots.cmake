# The README's pictures of the windows: `cmake --build build --target screenshots`.
add_executable(zelmo-screenshots ${CMAKE_SOURCE_DIR}/tools/screenshots.cpp)
target_link_libraries(zelmo-screenshots PRIVATE zelmo_lib)
add_custom_target(screenshots
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:zelmo-screenshots> ${CMAKE_SOURCE_DIR}/docs/screenshots
  DEPENDS zelmo-screenshots VERBATIM)
