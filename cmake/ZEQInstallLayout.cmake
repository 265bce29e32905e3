# SPDX-License-Identifier: Apache-2.0
# Where an installed zeq-host puts its parts, after the GNU install folders,
# and the rules that put them there. Every path an installed file carries is
# relative to that file, so that a prefix can be moved as a whole.

# A multiarch system keeps libraries in lib/<triplet> (its own packages do,
# and pkg-config looks there first when building for another machine), so
# they go there below any prefix, not only below /usr.
if(NOT DEFINED CMAKE_INSTALL_LIBDIR AND CMAKE_LIBRARY_ARCHITECTURE AND EXISTS /etc/debian_version)
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH
    "Object code libraries (LIBDIR)")
endif()
include(GNUInstallDirs)

# The libraries' interface version, kept apart from the project's: it goes
# up with each change that breaks a program or module built against them,
# in any release, and only then (scripts/check-abi.sh holds it to that). It
# is the SONAME's number and the library package's. A build may set it only
# to try out the next one, as the co-installation test does.
if(NOT DEFINED ZEQ_SOVERSION)
  set(ZEQ_SOVERSION 0)
endif()

# What is installed comes in the parts a distribution ships apart, each
# named as its Debian package: each program, the libraries, the modules
# the programs load, the data they read, and what building against the
# libraries takes. Only the libraries' package carries their version in its
# name, so it holds nothing whose name stays from one version to the next:
# two of them install side by side.
set(ZEQ_LIBRARY_COMPONENT libzeq-host${ZEQ_SOVERSION})
set(ZEQ_MODULES_COMPONENT zeq-host-modules)
set(ZEQ_DATA_COMPONENT zeq-host-data)
set(ZEQ_DEVELOPMENT_COMPONENT libzeq-host-dev)

set(ZEQ_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR}/zeq-host/modules)
set(ZEQ_INSTALL_RESOURCEDIR ${CMAKE_INSTALL_DATADIR}/zeq-host)
set(ZEQ_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/zeq-host)
set(ZEQ_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/ZEQHost)

# A path below the prefix as seen from another one.
function(zeq_relative_path result from to)
  file(RELATIVE_PATH path ${CMAKE_INSTALL_PREFIX}/${from} ${CMAKE_INSTALL_PREFIX}/${to})
  # "../../" comes with a slash that the paths made from it would double.
  string(REGEX REPLACE "(.)/$" "\\1" path "${path}")
  if(path STREQUAL "")
    set(path .)
  endif()
  set(${result} ${path} PARENT_SCOPE)
endfunction()

zeq_relative_path(ZEQ_MODULES_FROM_PROGRAM ${CMAKE_INSTALL_BINDIR} ${ZEQ_INSTALL_MODULEDIR})
zeq_relative_path(ZEQ_RESOURCES_FROM_PROGRAM ${CMAKE_INSTALL_BINDIR} ${ZEQ_INSTALL_RESOURCEDIR})
zeq_relative_path(ZEQ_LIBRARIES_FROM_PROGRAM ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_LIBDIR})
zeq_relative_path(ZEQ_LIBRARIES_FROM_MODULE ${ZEQ_INSTALL_MODULEDIR} ${CMAKE_INSTALL_LIBDIR})

# Binaries in the build tree find their libraries from where they lie too:
# an absolute folder there would size the string table that the installed
# RUNPATH is written into, so that builds in two folders differ.
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)

# No folder of this machine in what is installed: sources are named from
# the top of the tree (debug from there, or tell the debugger where it is).
function(zeq_strip_build_paths)
  foreach(target ${ARGN})
    # The top of the build folder, where the module is compiled, is the
    # compiler's working folder there, which no map with a slash matches.
    target_compile_options(${target} PRIVATE -ffile-prefix-map=${PROJECT_BINARY_DIR}=.
      -ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
    # moc includes each header by its path relative to the generated file,
    # which climbs out of the build folder and so past both maps: have it
    # name the headers by their full path, which the first map shortens.
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      get_target_property(folder ${target} SOURCE_DIR)
      set_property(TARGET ${target} APPEND PROPERTY AUTOMOC_MOC_OPTIONS -p ${folder})
    endif()
  endforeach()
endfunction()

# A host library: versioned, exported as ZEQHost::NAME, its headers public.
# The alias gives a project that includes this build the names it would
# have from find_package. Its headers are C++17, which a module built
# against it is told rather than left to find out from their errors.
function(zeq_install_host_library target name)
  target_compile_features(${target} PUBLIC cxx_std_17)
  set_target_properties(${target} PROPERTIES
    VERSION ${ZEQ_SOVERSION}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}
    SOVERSION ${ZEQ_SOVERSION} EXPORT_NAME ${name})
  add_library(ZEQHost::${name} ALIAS ${target})
  zeq_strip_build_paths(${target})
  target_include_directories(${target} INTERFACE $<INSTALL_INTERFACE:${ZEQ_INSTALL_INCLUDEDIR}>)
  install(TARGETS ${target} EXPORT ZEQHostTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${ZEQ_LIBRARY_COMPONENT}
      NAMELINK_COMPONENT ${ZEQ_DEVELOPMENT_COMPONENT}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${ZEQ_DEVELOPMENT_COMPONENT})
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  install(FILES ${headers} DESTINATION ${ZEQ_INSTALL_INCLUDEDIR}
    COMPONENT ${ZEQ_DEVELOPMENT_COMPONENT})
endfunction()

# A library the host loads itself: the module, a command library.
function(zeq_install_module target)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${ZEQ_LIBRARIES_FROM_MODULE}")
  zeq_strip_build_paths(${target})
  install(TARGETS ${target} LIBRARY DESTINATION ${ZEQ_INSTALL_MODULEDIR}
    COMPONENT ${ZEQ_MODULES_COMPONENT})
endfunction()

# A host program: it finds its libraries from where it lies, in the build
# tree as once installed (its modules and resources too: the session core
# knows their places). Each program is a component of its own, named as it.
function(zeq_install_program target)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${ZEQ_LIBRARIES_FROM_PROGRAM}")
  zeq_strip_build_paths(${target})
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${target})
endfunction()
