#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The project built as a packager would, in a folder outside the source
# tree with plain cmake: its install and its packages must pass the same
# tests, the one that looks for the machine's folders in what is installed
# among them. Built again in a folder of another name and depth, it
# installs the same bytes.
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
# The packages made here stay in the test, so a maintainer of its own will do.
build_in() {
  "$cmake" -S "$source" -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEQ_BUILD_TESTS=OFF \
    -DCMAKE_CXX_COMPILER="$cxx" \
    -DZEQ_PACKAGE_MAINTAINER="Out-of-tree test <out-of-tree-test@zeq-host.invalid>" \
    >"$work/configure.log" 2>&1 ||
    fail "configure in $1 failed: $(cat "$work/configure.log")"
  "$cmake" --build "$1" -j "$(nproc)" >"$work/build.log" 2>&1 ||
    fail "build in $1 failed: $(tail -n 30 "$work/build.log")"
}
build=$work/build
build_in "$build"
lib=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
bash "$here/run-install-test.sh" "$build" "$source" "$cxx" "$lib"
bash "$here/run-deb-test.sh" "$build" "$source" "$work/packages"

other=$work/another/build-folder
build_in "$other"
# To the same prefix, which the pkg-config file names.
DESTDIR=$work/first "$cmake" --install "$build" --prefix /usr >/dev/null
DESTDIR=$work/second "$cmake" --install "$other" --prefix /usr >/dev/null
differ=$(diff -rq "$work/first" "$work/second") ||
  fail "builds in two folders install different files: $differ"
echo "out-of-tree test: builds in $build and $other install the same bytes"
