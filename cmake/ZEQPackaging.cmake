# SPDX-License-Identifier: Apache-2.0
# What an installed zeq-host carries beside its binaries, the package that
# other projects build modules against, and the .deb.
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
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/ DESTINATION ${ZEQ_INSTALL_RESOURCEDIR}
  COMPONENT Runtime)

install(FILES ${PROJECT_SOURCE_DIR}/app/zeq-host.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
  COMPONENT Runtime)
# The completion lists the modules where the program finds them, which
# depends on the library folder (lib, lib64, lib/<multiarch>).
configure_file(${PROJECT_SOURCE_DIR}/app/zeq-host.bash-completion.in
  ${PROJECT_BINARY_DIR}/zeq-host.bash-completion @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zeq-host.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME zeq-host
  COMPONENT Runtime)

# find_package(ZEQHost CONFIG): ZEQHost::System, ZEQHost::Frame and
# ZEQHost::CommandLibrary, and ZEQHost_MODULE_DIR, where modules go.
install(EXPORT ZEQHostTargets NAMESPACE ZEQHost:: DESTINATION ${ZEQ_INSTALL_CMAKEDIR}
  COMPONENT Development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ZEQHostConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ZEQHostConfig.cmake INSTALL_DESTINATION ${ZEQ_INSTALL_CMAKEDIR}
  PATH_VARS ZEQ_INSTALL_MODULEDIR)
# Before 1.0 a minor version may break what a module was built against.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ZEQHostConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ZEQHostConfig.cmake
  ${PROJECT_BINARY_DIR}/ZEQHostConfigVersion.cmake DESTINATION ${ZEQ_INSTALL_CMAKEDIR}
  COMPONENT Development)

# pkg-config, its prefix found from where the .pc file lies.
zeq_relative_path(ZEQ_PREFIX_FROM_PKGCONFIG ${CMAKE_INSTALL_LIBDIR}/pkgconfig .)
configure_file(${PROJECT_SOURCE_DIR}/cmake/zeq-host.pc.in ${PROJECT_BINARY_DIR}/zeq-host.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zeq-host.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT Development)

if(PROJECT_IS_TOP_LEVEL)
  set(CPACK_PACKAGE_NAME zeq-host)
  set(CPACK_PACKAGE_VENDOR "ZEQImmToolbarImpact")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "host program and host layer for the impact toolbar module, with the module")
  set(CPACK_PACKAGE_CONTACT "ZEQImmToolbarImpact developers <zeq-host@localhost>")
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_STRIP_FILES ON)
  include(CPack)
endif()
