#!/usr/bin/env bash
# Builds the benchmarks (developer build, build/default), runs each once and
# prints the ratio of the module's time to its baseline's as a table; then
# times whole zeq-host sessions with and without the module.
#   bench/run-benchmarks.sh [extra Google Benchmark arguments]
# Ratios come from one run on this machine: compare them, not the times.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target impact_benchmarks >/dev/null
build/default/bin/impact_benchmarks --benchmark_min_time=0.2 "$@"

# Whole session: a journal whose host has a 1,000-entry history, replayed
# with the module loaded and started, beside the same journal without it
# (and without the commands that need it).
host=build/default/bin/zeq-host
if ! cmake --build --preset default -j "$(nproc)" --target zeq-host >/dev/null 2>&1 ||
   [ ! -x "$host" ]; then
  echo "whole session: zeq-host is not built here; skipped"
  exit 0
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
names="Entry0" types="Part"
for i in $(seq 1 999); do names+="/Entry$i"; types+="/Part"; done
session() { # $1: 1 with the module
  printf 'prefs set MRUName "%s"\nprefs set MRUNameTYPE "%s"\n' "$names" "$types"
  [ "$1" = 1 ] && printf 'load\nstart\n'
  printf 'component bolt name=Bolt type=Part\ncomponent engine name=Engine type=Product\n'
  printf 'window open A.doc\nselect A.doc bolt in engine\n'
  printf 'window open B.doc\nselect B.doc bolt engine\n'
  [ "$1" = 1 ] && printf 'refresh\ncombo\n'
  printf 'window close B.doc\nquit\n'
}
session 1 >"$work/with.journal"
session 0 >"$work/without.journal"
runs=30
time_runs() { # mean nanoseconds of one replay of $1
  local start end
  start=$(date +%s%N)
  for _ in $(seq "$runs"); do "$host" --memory "$1" >/dev/null 2>&1 || true; done
  end=$(date +%s%N)
  echo $(((end - start) / runs))
}
with=$(time_runs "$work/with.journal")
without=$(time_runs "$work/without.journal")
awk -v w="$with" -v o="$without" 'BEGIN {
  printf "%-52s %9.2f ms %9.2f ms %8.2f  %s\n", "whole session, 1,000 history entries: with / without module",
         w / 1e6, o / 1e6, w / o, "what loading costs"
}'
