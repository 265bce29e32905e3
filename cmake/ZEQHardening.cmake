# SPDX-License-Identifier: Apache-2.0
# Optimised builds, the packages among them, are hardened as the system's
# own packages are: the flags come from dpkg-buildflags with every hardening
# feature asked for (fortified calls, a stack protector, read-only
# relocations bound at start). Debug builds are left alone: fortification
# needs the optimiser, and the sanitizer builds are debug builds.
option(ZEQ_HARDENING "Harden optimised builds with the flags of dpkg-buildflags" ON)
if(NOT ZEQ_HARDENING)
  return()
endif()

find_program(ZEQ_DPKG_BUILDFLAGS dpkg-buildflags)
if(ZEQ_DPKG_BUILDFLAGS)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
      ${ZEQ_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed (${status})")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(zeq_${kind} ${flags})
  endforeach()
  # The build type chooses optimisation and debug information. The prefix
  # map dpkg-buildflags gives (the folder it runs in, made ".") stays, as a
  # package build has it.
  list(FILTER zeq_CXXFLAGS EXCLUDE REGEX "^-O|^-g")
else()
  # The same set, for a machine without dpkg.
  set(zeq_CPPFLAGS -D_FORTIFY_SOURCE=2)
  set(zeq_CXXFLAGS -fstack-protector-strong -Wformat -Werror=format-security)
  set(zeq_LDFLAGS -Wl,-z,relro -Wl,-z,now)
endif()

set(zeq_optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
add_compile_options("$<${zeq_optimised}:${zeq_CPPFLAGS};${zeq_CXXFLAGS}>")
add_link_options("$<${zeq_optimised}:${zeq_LDFLAGS}>")
