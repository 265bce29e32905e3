# SPDX-License-Identifier: Apache-2.0
# Where an installed zeq-host puts its parts, after the GNU install folders,
# and the rules that put them there. Every path an installed file carries is
# relative to that file, so that a prefix can be moved as a whole.
include(GNUInstallDirs)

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

# No folder of this machine in what is installed: sources are named from
# the top of the tree (debug from there, or tell the debugger where it is).
function(zeq_strip_build_paths)
  foreach(target ${ARGN})
    target_compile_options(${target} PRIVATE -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
      -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
  endforeach()
endfunction()

# A host library: versioned, exported as ZEQHost::NAME, its headers public.
# The alias gives a project that includes this build the names it would
# have from find_package.
function(zeq_install_host_library target name)
  set_target_properties(${target} PROPERTIES VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR} EXPORT_NAME ${name})
  add_library(ZEQHost::${name} ALIAS ${target})
  zeq_strip_build_paths(${target})
  target_include_directories(${target} INTERFACE $<INSTALL_INTERFACE:${ZEQ_INSTALL_INCLUDEDIR}>)
  install(TARGETS ${target} EXPORT ZEQHostTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  install(FILES ${headers} DESTINATION ${ZEQ_INSTALL_INCLUDEDIR} COMPONENT Development)
endfunction()

# A library the host loads itself: the module, a command library.
function(zeq_install_module target)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${ZEQ_LIBRARIES_FROM_MODULE}")
  zeq_strip_build_paths(${target})
  install(TARGETS ${target} LIBRARY DESTINATION ${ZEQ_INSTALL_MODULEDIR} COMPONENT Runtime)
endfunction()

# A host program: it finds its libraries from where it lies, in the build
# tree as once installed (its modules and resources too: the session core
# knows their places).
function(zeq_install_program target)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${ZEQ_LIBRARIES_FROM_PROGRAM}")
  zeq_strip_build_paths(${target})
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
endfunction()
