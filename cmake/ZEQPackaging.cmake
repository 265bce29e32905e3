# SPDX-License-Identifier: Apache-2.0
# What an installed zeq-host carries beside its binaries, the package that
# other projects build modules against, and the Debian packages.
include(CMakePackageConfigHelpers)

# The resources, in the build tree where the program looks for them once
# installed, so that the build tree and an installed prefix work alike.
file(GLOB_RECURSE zeq_resource_files CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/resources
  ${PROJECT_SOURCE_DIR}/resources/*)
set(zeq_resource_copies "")
foreach(file ${zeq_resource_files})
  set(copy ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${ZEQ_RESOURCES_FROM_PROGRAM}/${file})
  add_custom_command(OUTPUT ${copy}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/resources/${file} ${copy}
    DEPENDS ${PROJECT_SOURCE_DIR}/resources/${file} VERBATIM)
  list(APPEND zeq_resource_copies ${copy})
endforeach()
add_custom_target(zeq_resources DEPENDS ${zeq_resource_copies})
# Everything below share/zeq-host is the data package's (the SQL of a
# database backend too, as resources/postgresql/).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/ DESTINATION ${ZEQ_INSTALL_RESOURCEDIR}
  COMPONENT ${ZEQ_DATA_COMPONENT})

# Manual pages are installed compressed, as man reads them and as a
# distribution ships them (-n: no name or time in the file, so that each
# build makes the same bytes).
find_program(ZEQ_GZIP gzip REQUIRED)
function(zeq_compressed source output)
  get_filename_component(name ${output} NAME_WLE)
  get_filename_component(folder ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${folder}/${name}
    COMMAND ${ZEQ_GZIP} -9nf ${folder}/${name}
    DEPENDS ${source} VERBATIM)
  set_property(DIRECTORY APPEND PROPERTY zeq_packaging_outputs ${output})
endfunction()

set(zeq_programs zeq-host)
if(TARGET zeq-desktop)
  list(APPEND zeq_programs zeq-desktop)
endif()
# Each program's page lies beside its sources, named after it.
foreach(program ${zeq_programs})
  get_target_property(folder ${program} SOURCE_DIR)
  zeq_compressed(${folder}/${program}.1 ${PROJECT_BINARY_DIR}/man/${program}.1.gz)
  install(FILES ${PROJECT_BINARY_DIR}/man/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
    COMPONENT ${program})
endforeach()

# The completion lists the modules where the program finds them, which
# depends on the library folder (lib, lib64, lib/<multiarch>).
configure_file(${PROJECT_SOURCE_DIR}/app/zeq-host.bash-completion.in
  ${PROJECT_BINARY_DIR}/zeq-host.bash-completion @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zeq-host.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME zeq-host
  COMPONENT zeq-host)

# The demo's journals, and for the desktop program its products.
set(zeq_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc)
install(FILES ${PROJECT_SOURCE_DIR}/examples/first-session.journal
  ${PROJECT_SOURCE_DIR}/examples/second-session.journal
  DESTINATION ${zeq_docdir}/zeq-host/examples COMPONENT zeq-host)
if(TARGET zeq-desktop)
  file(GLOB zeq_products CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*.json)
  install(FILES ${PROJECT_SOURCE_DIR}/examples/desktop-session.journal ${zeq_products}
    DESTINATION ${zeq_docdir}/zeq-desktop/examples COMPONENT zeq-desktop)
endif()

# find_package(ZEQHost CONFIG): ZEQHost::System, ZEQHost::Frame and
# ZEQHost::CommandLibrary, and ZEQHost_MODULE_DIR, where modules go.
install(EXPORT ZEQHostTargets NAMESPACE ZEQHost:: DESTINATION ${ZEQ_INSTALL_CMAKEDIR}
  COMPONENT ${ZEQ_DEVELOPMENT_COMPONENT})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ZEQHostConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ZEQHostConfig.cmake INSTALL_DESTINATION ${ZEQ_INSTALL_CMAKEDIR}
  PATH_VARS ZEQ_INSTALL_MODULEDIR)
# Before 1.0 a minor version may break what a module was built against.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ZEQHostConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ZEQHostConfig.cmake
  ${PROJECT_BINARY_DIR}/ZEQHostConfigVersion.cmake DESTINATION ${ZEQ_INSTALL_CMAKEDIR}
  COMPONENT ${ZEQ_DEVELOPMENT_COMPONENT})

# pkg-config, its prefix the one installed to (as --prefix gives it at
# install time), plain and absolute: pkg-config leaves out the system's own
# folders only when a path is spelt as they are, so a prefix found from the
# file's folder ("${pcfiledir}/../../..") put -I/usr/include and the like
# back in. A prefix moved afterwards is told with --define-variable=prefix=.
set(ZEQ_PKGCONFIG_PREFIX @ZEQ_PKGCONFIG_PREFIX@)
configure_file(${PROJECT_SOURCE_DIR}/cmake/zeq-host.pc.in ${PROJECT_BINARY_DIR}/zeq-host.pc.in @ONLY)
install(CODE "
  cmake_path(SET ZEQ_PKGCONFIG_PREFIX NORMALIZE \"\${CMAKE_INSTALL_PREFIX}\")
  string(REGEX REPLACE \"(.)/$\" \"\\\\1\" ZEQ_PKGCONFIG_PREFIX \"\${ZEQ_PKGCONFIG_PREFIX}\")
  configure_file(\"${PROJECT_BINARY_DIR}/zeq-host.pc.in\" \"${PROJECT_BINARY_DIR}/pkgconfig/zeq-host.pc\" @ONLY)"
  COMPONENT ${ZEQ_DEVELOPMENT_COMPONENT})
install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/zeq-host.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT ${ZEQ_DEVELOPMENT_COMPONENT})

if(PROJECT_IS_TOP_LEVEL)
  include(ZEQDebianPackages)
endif()
# Made with the programs, so that a build of only them installs.
get_directory_property(zeq_packaging_outputs zeq_packaging_outputs)
add_custom_target(zeq_packaging_files ALL DEPENDS ${zeq_packaging_outputs})
foreach(program ${zeq_programs})
  add_dependencies(${program} zeq_packaging_files)
endforeach()
