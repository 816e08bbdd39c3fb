# Installing, and the Debian package that `make package` builds (CPack): the program and
# its tools in /usr/bin, the printed report's template in /usr/share/zelmo (each user
# gets a copy in their data folder at the first start), the menu entry with its icon, the
# manual pages in English and Russian.
include(GNUInstallDirs)
# The package needs the program, not the tests and benchmarks: `make package` builds what
# is installed, and installing does not build everything first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS zelmo zelmo-db zelmo-table zelmo-dbf RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/src/reports/engine/form1.lrf
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zelmo)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/zelmo.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/zelmo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME zelmo)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Made at build time, only for installing: the icon's bitmaps for menus that take no SVG,
# and the compressed manual pages and changelog Debian wants (gzip -n: no time stamp, so
# two builds give the same package).
set(zelmo_packaging_files)
set(zelmo_icon_sizes 16 22 24 32 48 64 128 256)
find_program(ZELMO_RSVG rsvg-convert)
if(ZELMO_RSVG)
  foreach(size ${zelmo_icon_sizes})
    set(png ${CMAKE_BINARY_DIR}/packaging/icons/${size}/zelmo.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging/icons/${size}
      COMMAND ${ZELMO_RSVG} -w ${size} -h ${size} ${CMAKE_SOURCE_DIR}/packaging/zelmo.svg -o ${png}
      DEPENDS ${CMAKE_SOURCE_DIR}/packaging/zelmo.svg
      VERBATIM)
    list(APPEND zelmo_packaging_files ${png})
    install(FILES ${png}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
else()
  message(STATUS "rsvg-convert not found: the package gets the SVG icon only")
endif()

function(zelmo_gzip source output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging/gz
    COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" ${source} ${output}
    DEPENDS ${source}
    VERBATIM)
  set(zelmo_packaging_files ${zelmo_packaging_files} ${output} PARENT_SCOPE)
endfunction()

foreach(page zelmo zelmo-table zelmo-dbf zelmo-db)
  foreach(lang en ru)
    set(gz ${CMAKE_BINARY_DIR}/packaging/gz/${lang}/${page}.1.gz)
    zelmo_gzip(${CMAKE_SOURCE_DIR}/packaging/man/${lang}/${page}.1 ${gz})
    if(lang STREQUAL "en")
      install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    else()
      install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/${lang}/man1)
    endif()
  endforeach()
endforeach()
# A version without a Debian revision is a native package: its changelog is changelog.gz.
zelmo_gzip(${CMAKE_SOURCE_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/packaging/gz/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/gz/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
foreach(f ${zelmo_packaging_files})
  get_filename_component(d ${f} DIRECTORY)
  file(MAKE_DIRECTORY ${d})
endforeach()
add_custom_target(zelmo_packaging_files ALL DEPENDS ${zelmo_packaging_files})

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE zelmo_deb_arch
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT zelmo_deb_arch)
  set(zelmo_deb_arch amd64)
endif()

set(ZELMO_PACKAGE_MAINTAINER "Зельмо developers <zelmo@zelmo.invalid>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelmo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT ${ZELMO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "estimator's workstation: price lists, kits and their costs")
# CPack puts the summary first and indents the rest; an empty line is a paragraph break.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Zelmo (Зельмо) keeps supplier price lists (DBF, Excel, OpenDocument, CSV),
the documentation of construction projects and the kits assembled from them,
converts prices to roubles at the Central Bank's rates of the day and totals
the cost of each object and project. Reports come as text, as a LibreOffice
Calc sheet and as a printed delivery note. The user interface is in Russian.

Each user's database lives in ~/.local/share/zelmo, copied there daily;
a firm's estimators may share one PostgreSQL database instead.")
set(CPACK_DEBIAN_FILE_NAME zelmo_${PROJECT_VERSION}_${zelmo_deb_arch}.deb)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${zelmo_deb_arch})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the binaries link are found by dpkg-shlibdeps; what they load at run time
# is named here: Qt's SQLite driver, its window-system plugins and its Russian texts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, qt6-qpa-plugins, qt6-translations-l10n")
# The Calc sheet needs the desktop office; everything else works without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libreoffice-calc, libreoffice-l10n-ru")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "postgresql-client")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
