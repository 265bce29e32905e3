#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The settings server's benchmarks on a private server of their own (the
# project's script), stopped after them; the clients are pinned to
# $ZEQ_BENCH_CPUS when it is set (the server is not):
#   bench/run-server-benchmarks.sh [extra Google Benchmark arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target server_benchmarks zeq-host >/dev/null
pin=()
if [ -n "${ZEQ_BENCH_CPUS:-}" ]; then
  pin=(taskset -c "$ZEQ_BENCH_CPUS")
fi
work=$(mktemp -d)
trap 'scripts/private-postgres.sh stop --env-file "$work/env" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
scripts/private-postgres.sh start --env-file "$work/env" >/dev/null
port=$(sed -n 's/^PGPORT=//p' "$work/env")
passfile=$(sed -n 's/^PGPASSFILE=//p' "$work/env")
server="host=127.0.0.1 port=$port dbname=zeq passfile=$passfile"
ZEQ_PG_CONNINFO="$server user=zeq_alice" ZEQ_PG_FRESH_CONNINFO="$server user=zeq_bob" \
  ZEQ_PG_ROLE=zeq_alice ZEQ_HOST_PROGRAM="$PWD/build/default/bin/zeq-host" \
  "${pin[@]}" build/default/bin/server_benchmarks \
  --benchmark_repetitions=3 "$@"
