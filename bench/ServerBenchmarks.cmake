# SPDX-License-Identifier: Apache-2.0
# The settings server: how soon other workstations hold an entry, and a
# save, each beside bare libpq doing the same (bench/run-server-benchmarks.sh
# starts the private server they need).
if(TARGET ZEQSession AND TARGET ZEQPostgresStorage)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ZEQ_BENCH_LIBPQ REQUIRED IMPORTED_TARGET libpq)
  find_package(Threads REQUIRED)
  add_executable(server_benchmarks ServerBenchmarks.cpp BenchData.cpp RatioTable.cpp)
  target_link_libraries(server_benchmarks PRIVATE ZEQSessionInternals ZEQPostgresStorage
    PkgConfig::ZEQ_BENCH_LIBPQ benchmark::benchmark Threads::Threads)
  target_include_directories(server_benchmarks PRIVATE
    ${PROJECT_SOURCE_DIR}/session/storage/sqlite)
endif()
