# SPDX-License-Identifier: Apache-2.0
# Quick Debian packages, one for each install component, made by
#   cpack --config BUILD/CPackConfig.cmake
# debian/ is the reference a distribution builds from; these hold the same
# files in the same packages, with its changelog and copyright file.
# The Maintainer is the packager's: ZEQ_PACKAGE_MAINTAINER, else the
# packager's name and address as Debian's own tools take them (DEBFULLNAME,
# DEBEMAIL). The project has none to give, so without one there are no
# packages to make.
set(zeq_maintainer "$ENV{ZEQ_PACKAGE_MAINTAINER}")
if(zeq_maintainer STREQUAL "" AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
  set(zeq_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
  string(STRIP "${zeq_maintainer}" zeq_maintainer)
endif()
set(ZEQ_PACKAGE_MAINTAINER "${zeq_maintainer}" CACHE STRING
  "The Maintainer of the Debian packages, as: Name <address>")
if(ZEQ_PACKAGE_MAINTAINER STREQUAL "")
  message(NOTICE "No package maintainer set (-DZEQ_PACKAGE_MAINTAINER=\"Name <address>\", or "
    "DEBFULLNAME and DEBEMAIL): cpack makes no Debian packages, and their tests are skipped.")
  return()
endif()
set(zeq_debian ${PROJECT_SOURCE_DIR}/cmake/debian)
set(zeq_debian_out ${PROJECT_BINARY_DIR}/debian)

set(zeq_packages zeq-host ${ZEQ_LIBRARY_COMPONENT} ${ZEQ_MODULES_COMPONENT} ${ZEQ_DATA_COMPONENT}
  ${ZEQ_DEVELOPMENT_COMPONENT})
if(TARGET zeq-desktop)
  list(APPEND zeq_packages zeq-desktop)
endif()

# A file of FOLDER, its @VARIABLES@ replaced and its licence line left out
# (most of these formats have no comments).
function(zeq_debian_file folder name)
  file(READ ${folder}/${name} text)
  string(REGEX REPLACE "^# SPDX-License-Identifier: [^\n]*\n" "" text "${text}")
  file(CONFIGURE OUTPUT ${zeq_debian_out}/${name} CONTENT "${text}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${folder}/${name})
endfunction()
zeq_debian_file(${PROJECT_SOURCE_DIR}/debian copyright)
zeq_debian_file(${PROJECT_SOURCE_DIR}/debian changelog)
file(STRINGS ${zeq_debian_out}/changelog release LIMIT_COUNT 1)
if(NOT release MATCHES "^zeq-host \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "debian/changelog starts with '${release}': give version "
    "${PROJECT_VERSION} an entry first")
endif()
zeq_compressed(${zeq_debian_out}/changelog ${zeq_debian_out}/changelog.gz)
zeq_debian_file(${zeq_debian} lintian-overrides)
zeq_debian_file(${zeq_debian} triggers)

# Each package's licence and changelog, in packages only: a plain install
# has no Debian documents to carry.
foreach(package ${zeq_packages})
  install(FILES ${zeq_debian_out}/copyright ${zeq_debian_out}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${package} EXCLUDE_FROM_ALL)
endforeach()
install(FILES ${zeq_debian_out}/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${ZEQ_LIBRARY_COMPONENT}
  COMPONENT ${ZEQ_LIBRARY_COMPONENT} EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZEQ_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SOURCE zeq-host)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(ZEQ_HOMEPAGE_URL)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${ZEQ_HOMEPAGE_URL})
endif()
set(CPACK_STRIP_FILES ON)
# Dependencies on system libraries come from dpkg-shlibdeps, which finds the
# host libraries where they are built; the packages depend on the one that
# holds them, at this version exactly.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# A program built against this version runs with any later one of the same
# SONAME: the ABI check holds the libraries to that.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

# package SECTION SUMMARY DESCRIPTION...: the lines of the extended
# description, one argument each ("" between paragraphs).
function(zeq_debian_package package section summary)
  string(TOUPPER ${package} name)
  list(JOIN ARGN "\n" description)
  set(CPACK_DEBIAN_${name}_PACKAGE_NAME ${package} PARENT_SCOPE)
  set(CPACK_DEBIAN_${name}_PACKAGE_SECTION ${section} PARENT_SCOPE)
  set(CPACK_DEBIAN_${name}_DESCRIPTION "${summary}\n${description}" PARENT_SCOPE)
endfunction()

zeq_debian_package(zeq-host utils "terminal host of the impact toolbar module"
  "zeq-host loads the impact toolbar module into a stand-in CAD/PLM application"
  "frame and drives it from journals or from an interactive shell with line"
  "editing, completion and a history kept between sessions. The module puts a"
  "combo box in the status bar of each document window, which tells what is"
  "selected and lists the most recently used entries of a per-user preference"
  "repository, kept in SQLite."
  ""
  "This package holds the program, its manual page, its bash completion and"
  "example journals.")
zeq_debian_package(zeq-desktop utils "desktop host of the impact toolbar module (Qt 6)"
  "zeq-desktop is the host of zeq-host with windows: a multi-document main"
  "window whose document windows show the component trees of product files,"
  "with the impact toolbar module's combo box in the status bar and the impact"
  "command in its tool bar. It can also replay journals through its widgets and"
  "write a picture of its window."
  ""
  "This package holds the program, its manual page and example products.")
zeq_debian_package(${ZEQ_LIBRARY_COMPONENT} libs "host layer of zeq-host - shared libraries"
  "The object modeler, system services and application frame that the modules"
  "of zeq-host are written against: libZEQSystem and libZEQFrame.")
zeq_debian_package(${ZEQ_MODULES_COMPONENT} libs
  "impact toolbar module and impact command of zeq-host"
  "The impact toolbar module and the impact command library that the host"
  "programs zeq-host and zeq-desktop load. The module puts a combo box in the"
  "status bar of each document window, which tells what is selected and lists"
  "the most recently used entries of a per-user preference repository.")
zeq_debian_package(${ZEQ_DATA_COMPONENT} utils "message catalogs and icons of zeq-host"
  "The message catalogs, in English, French and German, the list of known"
  "icons and their pictures, which the host programs zeq-host and zeq-desktop"
  "and their modules show.")
zeq_debian_package(${ZEQ_DEVELOPMENT_COMPONENT} libdevel
  "host layer of zeq-host - development files"
  "The headers, the CMake package (find_package(ZEQHost)) and the pkg-config"
  "file for building modules and command libraries against the host layer of"
  "zeq-host, and the links to its libraries.")

# The programs and the development files need the libraries of this build,
# the programs also the modules and the data; the desktop program loads Qt's
# SVG icon engine, which no library links. The data is the same on every
# architecture.
foreach(package zeq-host zeq-desktop ${ZEQ_DEVELOPMENT_COMPONENT} ${ZEQ_MODULES_COMPONENT})
  string(TOUPPER ${package} name)
  set(CPACK_COMPONENT_${name}_DEPENDS ${ZEQ_LIBRARY_COMPONENT})
endforeach()
foreach(package zeq-host zeq-desktop)
  string(TOUPPER ${package} name)
  list(APPEND CPACK_COMPONENT_${name}_DEPENDS ${ZEQ_MODULES_COMPONENT} ${ZEQ_DATA_COMPONENT})
endforeach()
set(CPACK_DEBIAN_ZEQ-DESKTOP_PACKAGE_DEPENDS libqt6svg6)
string(TOUPPER ${ZEQ_DATA_COMPONENT} name)
set(CPACK_DEBIAN_${name}_PACKAGE_ARCHITECTURE all)

# The libraries' package lets dpkg rebuild the linker cache through its
# trigger: CPack would call ldconfig from maintainer scripts of its own,
# which naming those scripts here keeps it from writing.
string(TOUPPER ${ZEQ_LIBRARY_COMPONENT} name)
set(CPACK_DEBIAN_${name}_PACKAGE_CONTROL_EXTRA ${zeq_debian_out}/triggers
  ${zeq_debian_out}/no-postinst/postinst ${zeq_debian_out}/no-postrm/postrm)

include(CPack)
