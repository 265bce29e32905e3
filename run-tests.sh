#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds and runs every test. Installs what a fresh Debian machine lacks.
set -euo pipefail
cd "$(dirname "$0")"

usage() {
  cat <<'USAGE'
Usage: ./run-tests.sh [PRESET]
Installs what the build needs (scripts/install-deps.sh), builds the preset and runs its tests.
  default   optimised with debug information, in build/default (the default)
  ci        the same with warnings as errors, in build/ci
  asan      AddressSanitizer and UndefinedBehaviorSanitizer, in build/asan
  tsan      ThreadSanitizer (the concurrency tests), in build/tsan
USAGE
}
preset="${1:-default}"
case $preset in
-h | --help)
  usage
  exit 0
  ;;
default | ci | asan | tsan) ;;
*)
  echo "run-tests.sh: unknown preset '$preset'" >&2
  usage >&2
  exit 2
  ;;
esac
if [ $# -gt 1 ]; then
  echo "run-tests.sh: one preset at most, not: $*" >&2
  usage >&2
  exit 2
fi

./scripts/install-deps.sh

jobs="$(nproc)"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
status=0
ctest --preset "$preset" -j "$jobs" || status=$?
exit $status
