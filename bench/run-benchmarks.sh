#!/usr/bin/env bash
# Builds the benchmarks (developer build, build/default), runs each once and
# prints the ratio of the module's time to its baseline's as a table.
#   bench/run-benchmarks.sh [extra Google Benchmark arguments]
# Ratios come from one run on this machine: compare them, not the times.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target impact_benchmarks >/dev/null
exec build/default/bin/impact_benchmarks --benchmark_min_time=0.2 --benchmark_color=false "$@"
