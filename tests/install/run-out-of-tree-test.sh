#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The project built as a packager would, in a folder outside the source
# tree with plain cmake: its install and its packages must pass the same
# tests, the one that looks for the machine's folders in what is installed
# among them.
#   run-out-of-tree-test.sh SOURCE_DIR CXX_COMPILER
set -euo pipefail
source=$1 cxx=$2
here=$(dirname "$0")
cmake=${CMAKE:-cmake}
work=$(mktemp -d "${TMPDIR:-/tmp}/zeq-out-of-tree.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "out-of-tree test: $*" >&2
  exit 1
}
build=$work/build
"$cmake" -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEQ_BUILD_TESTS=OFF \
  -DCMAKE_CXX_COMPILER="$cxx" >"$work/configure.log" 2>&1 ||
  fail "configure failed: $(cat "$work/configure.log")"
"$cmake" --build "$build" -j "$(nproc)" >"$work/build.log" 2>&1 ||
  fail "build failed: $(tail -n 30 "$work/build.log")"
lib=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
bash "$here/run-install-test.sh" "$build" "$source" "$cxx" "$lib"
bash "$here/run-deb-test.sh" "$build" "$source" "$work/packages"
