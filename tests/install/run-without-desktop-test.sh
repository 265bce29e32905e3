#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds zeq-host with the desktop program left out, on a machine that may
# well have Qt: Qt is hidden from CMake, so that a look for it would fail.
# Checks that asking for the desktop program without Qt stops the configure
# with one message, that the lean build runs zeq-host's golden cases and unit
# tests (and lists no desktop test), and that it installs without
# zeq-desktop.
#   run-without-desktop-test.sh SOURCE_DIR WORK_DIR CXX_COMPILER
set -euo pipefail
source=$1 work=$2 cxx=$3
cmake=${CMAKE:-cmake}
ctest=$(dirname "$cmake")/ctest
[ -x "$ctest" ] || ctest=ctest
fail() {
  echo "without-desktop test: $*" >&2
  exit 1
}
mkdir -p "$work"
# Each run configures anew (the objects are kept): nothing found last time counts.
rm -f "$work/refused/CMakeCache.txt" "$work/lean/CMakeCache.txt"
no_qt=(-DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON -DCMAKE_CXX_COMPILER="$cxx")

if out=$("$cmake" -S "$source" -B "$work/refused" "${no_qt[@]}" -DZEQ_BUILD_TESTS=OFF \
  2>&1); then
  fail "configure went on without Qt while the desktop program was asked for"
fi
[[ $out == *"zeq-desktop needs Qt 6"*"-DZEQ_BUILD_DESKTOP=OFF"* ]] ||
  fail "configure without Qt said: $out"

lean=$work/lean
"$cmake" -S "$source" -B "$lean" "${no_qt[@]}" -DZEQ_BUILD_DESKTOP=OFF \
  -DZEQ_BUILD_BENCHMARKS=ON >"$work/configure.log" 2>&1 ||
  fail "configure failed: $(cat "$work/configure.log")"
"$cmake" --build "$lean" -j "$(nproc)" --target zeq-host zeq_host_tests host_program_tests \
  >"$work/build.log" 2>&1 || fail "build failed: $(tail -n 30 "$work/build.log")"
[ ! -e "$lean/bin/zeq-desktop" ] || fail "zeq-desktop was built"

listed=$(cd "$lean" && "$ctest" -N -L desktop)
[[ $listed == *"Total Tests: 0"* ]] || fail "desktop tests are listed: $listed"
(cd "$lean" && "$ctest" -j "$(nproc)" -L 'golden|unit' -LE packaging \
  >"$work/ctest.log" 2>&1) || fail "tests failed: $(tail -n 30 "$work/ctest.log")"
grep -q 'golden\.' "$work/ctest.log" || fail "no golden case ran: $(cat "$work/ctest.log")"

prefix=$work/prefix
rm -rf "$prefix"
"$cmake" --install "$lean" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  fail "install failed: $(cat "$work/install.log")"
[ ! -e "$prefix/bin/zeq-desktop" ] || fail "bin/zeq-desktop is installed"
out=$(printf 'load\nstart\nwindow open A.doc\ncombo\n' |
  env -i PATH=/usr/bin:/bin HOME="$work" LANGUAGE=fr "$prefix/bin/zeq-host" --memory - 2>&1) ||
  fail "the installed zeq-host failed on a journal: $out"
[ "$out" = 'combo: 1 line
* 0 "Prêt pour la sélection"' ] || fail "the installed zeq-host printed: $out"
