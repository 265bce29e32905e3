#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Every test keeps its name from one build to the next, so that a rerun of
# the failed ones finds them: no name may hold the bytes GoogleTest prints
# for a parameter it cannot print otherwise (a pointer's among them).
#   test-names-test.sh CTEST BUILD_DIR
set -euo pipefail
listed=$("$1" --test-dir "$2" -N)
[[ $listed == *"Total Tests: "* ]] || {
  echo "test names: ctest listed nothing: $listed" >&2
  exit 1
}
if unstable=$(grep -E -- '-byte object <' <<<"$listed"); then
  echo "test names: these names change between builds:" >&2
  echo "$unstable" >&2
  exit 1
fi
echo "test names: all $(grep -c 'Test *#' <<<"$listed") stay the same between builds"
