# SPDX-License-Identifier: Apache-2.0
# The Debian packages, one for each install component, made by
#   cpack --config BUILD/CPackConfig.cmake
# zeq-host and zeq-desktop (each program with its manual page and examples),
# libzeq-host0 (the host libraries, the modules and their data) and
# libzeq-host-dev (what building a module against the host layer takes).
set(ZEQ_PACKAGE_MAINTAINER "ZEQImmToolbarImpact developers <zeq-host@example.org>" CACHE STRING
  "The Maintainer of the Debian packages, as: Name <address>")
set(zeq_debian ${PROJECT_SOURCE_DIR}/cmake/debian)
set(zeq_debian_out ${PROJECT_BINARY_DIR}/debian)

set(zeq_packages zeq-host ${ZEQ_LIBRARY_COMPONENT} ${ZEQ_DEVELOPMENT_COMPONENT})
if(TARGET zeq-desktop)
  list(APPEND zeq_packages zeq-desktop)
endif()

# A file of cmake/debian/, its @VARIABLES@ replaced and its licence line
# left out (most of these formats have no comments).
function(zeq_debian_file name)
  file(READ ${zeq_debian}/${name} text)
  string(REGEX REPLACE "^# SPDX-License-Identifier: [^\n]*\n" "" text "${text}")
  file(CONFIGURE OUTPUT ${zeq_debian_out}/${name} CONTENT "${text}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${zeq_debian}/${name})
endfunction()
zeq_debian_file(copyright)
zeq_debian_file(changelog)
file(STRINGS ${zeq_debian_out}/changelog release LIMIT_COUNT 1)
if(NOT release MATCHES "^zeq-host \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog starts with '${release}': give version "
    "${PROJECT_VERSION} an entry first")
endif()
zeq_compressed(${zeq_debian_out}/changelog ${zeq_debian_out}/changelog.gz)
zeq_debian_file(lintian-overrides)
zeq_debian_file(triggers)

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
set(CPACK_STRIP_FILES ON)
# Dependencies on system libraries come from dpkg-shlibdeps, which finds the
# host libraries where they are built; the packages depend on the one that
# holds them, at this version exactly.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# Before 1.0 a minor version may change the libraries' interface.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY "=")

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
zeq_debian_package(${ZEQ_LIBRARY_COMPONENT} libs "host layer and modules of zeq-host"
  "The object modeler, system services and application frame that the modules"
  "of zeq-host are written against (libZEQSystem and libZEQFrame), the impact"
  "toolbar module and the impact command library that the host programs load,"
  "and the message catalogs and icons they show.")
zeq_debian_package(${ZEQ_DEVELOPMENT_COMPONENT} libdevel
  "host layer of zeq-host - development files"
  "The headers, the CMake package (find_package(ZEQHost)) and the pkg-config"
  "file for building modules and command libraries against the host layer of"
  "zeq-host, and the links to its libraries.")

# The programs and the development files need the libraries of this build;
# the desktop program loads Qt's SVG icon engine, which no library links.
foreach(package zeq-host zeq-desktop ${ZEQ_DEVELOPMENT_COMPONENT})
  string(TOUPPER ${package} name)
  set(CPACK_COMPONENT_${name}_DEPENDS ${ZEQ_LIBRARY_COMPONENT})
endforeach()
set(CPACK_DEBIAN_ZEQ-DESKTOP_PACKAGE_DEPENDS libqt6svg6)

# The libraries' package lets dpkg rebuild the linker cache through its
# trigger: CPack would call ldconfig from maintainer scripts of its own,
# which naming those scripts here keeps it from writing.
string(TOUPPER ${ZEQ_LIBRARY_COMPONENT} name)
set(CPACK_DEBIAN_${name}_PACKAGE_CONTROL_EXTRA ${zeq_debian_out}/triggers
  ${zeq_debian_out}/no-postinst/postinst ${zeq_debian_out}/no-postrm/postrm)

include(CPack)
