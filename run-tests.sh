#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds and runs every test. Installs what a fresh Debian machine lacks.
#   ./run-tests.sh            developer build (build/default)
#   ./run-tests.sh asan|tsan  under a sanitizer; ci: warnings as errors
set -euo pipefail
cd "$(dirname "$0")"
preset="${1:-default}"

./scripts/install-deps.sh

jobs="$(nproc)"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
