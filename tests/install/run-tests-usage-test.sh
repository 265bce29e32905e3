#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# run-tests.sh answers --help with its usage, and a preset it does not know
# with the usage and status 2, before it installs or builds anything.
#   run-tests-usage-test.sh RUN_TESTS_SCRIPT
set -uo pipefail
script=$1
fail() {
  echo "run-tests.sh usage test: $*" >&2
  exit 1
}
out=$(bash "$script" --help 2>&1)
status=$?
[ $status -eq 0 ] && [[ $out == "Usage: ./run-tests.sh [PRESET]"*"asan"*"tsan"* ]] ||
  fail "--help exits $status and says: $out"
for args in bogus "ci extra"; do
  # shellcheck disable=SC2086 # the words are the arguments
  out=$(bash "$script" $args 2>&1)
  status=$?
  [ $status -eq 2 ] && [[ $out == *"Usage: ./run-tests.sh"* ]] ||
    fail "'$args' exits $status and says: $out"
done
echo "run-tests.sh usage test: --help and wrong arguments give the usage"
