#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs the build into a scratch prefix and uses it as a user would:
# checks the layout, builds a module out of tree against the installed host
# layer (with CMake and with pkg-config), replays a session with the real
# module (and with the desktop program, where it is built) and loads the
# other one, then moves the prefix and does it again.
#   run-install-test.sh BUILD_DIR SOURCE_DIR CXX_COMPILER LIBDIR
set -euo pipefail
build=$1 source=$2 cxx=$3 lib=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/zeq-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "install test: $*" >&2
  exit 1
}

prefix=$work/prefix
"${CMAKE:-cmake}" --install "$build" --prefix "$prefix" >/dev/null

for file in bin/zeq-host $lib/libZEQSystem.so.0 $lib/libZEQFrame.so.0 $lib/libZEQSystem.so \
  $lib/zeq-host/modules/libZEQImmToolbarImpact.so $lib/zeq-host/modules/libZEQImmROQServices.so \
  include/zeq-host/ZEQOMModule.h include/zeq-host/ZEQIAfrStatusBarAddin.h \
  include/zeq-host/ZEQCommandLibrary.h share/zeq-host/icons.list \
  share/zeq-host/catalogs/fr/ZEQPLMToolbarImpactHeader.catalog share/man/man1/zeq-host.1.gz \
  share/bash-completion/completions/zeq-host $lib/cmake/ZEQHost/ZEQHostConfig.cmake \
  $lib/cmake/ZEQHost/ZEQHostConfigVersion.cmake $lib/pkgconfig/zeq-host.pc; do
  [ -e "$prefix/$file" ] || fail "$file is not installed"
done
# The desktop program comes with the build where Qt was found.
if [ -e "$build/bin/zeq-desktop" ] && [ ! -e "$prefix/bin/zeq-desktop" ]; then
  fail "bin/zeq-desktop is built but not installed"
fi
for library in ZEQSystem ZEQFrame; do
  [[ $(readelf -d "$prefix/$lib/lib$library.so.0") == *"Library soname: [lib$library.so.0]"* ]] ||
    fail "lib$library.so.0 has no versioned SONAME"
done
binaries=(bin/zeq-host $lib/zeq-host/modules/libZEQImmToolbarImpact.so
  $lib/zeq-host/modules/libZEQImmROQServices.so)
[ -e "$prefix/bin/zeq-desktop" ] && binaries+=(bin/zeq-desktop)
for binary in "${binaries[@]}"; do
  runpath=$(readelf -d "$prefix/$binary" | sed -n 's/.*RUNPATH.*\[\(.*\)\]/\1/p')
  [[ $runpath == '$ORIGIN'* ]] || fail "$binary has the RUNPATH '$runpath', not one from \$ORIGIN"
done
if found=$(grep -rlF -e "$(realpath "$source")" -e "$(realpath "$build")" "$prefix"); then
  fail "installed files name the source or build folder: $found"
fi

# A module of another project, built against the prefix with CMake, by a
# project that asks for C++14: the host's targets raise it to the C++17
# their headers need...
"${CMAKE:-cmake}" -S "$source/tests/install/sample" -B "$work/sample" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_STANDARD=14 >/dev/null
"${CMAKE:-cmake}" --build "$work/sample" >/dev/null
"${CMAKE:-cmake}" --install "$work/sample" --prefix "$prefix" >/dev/null
[ -e "$prefix/$lib/zeq-host/modules/libSampleModule.so" ] ||
  fail "the sample module did not install into the modules folder"
# ...and with pkg-config, into a folder of its own.
mkdir "$work/pc"
flags=$(PKG_CONFIG_PATH=$prefix/$lib/pkgconfig pkg-config --cflags --libs zeq-host)
# shellcheck disable=SC2086
"$cxx" -std=c++17 -shared -fPIC -fvisibility=hidden "$source/tests/install/sample/SampleModule.cpp" \
  $flags -o "$work/pc/libSampleModuleByPkgConfig.so"

cat >"$work/session.journal" <<'JOURNAL'
load
start
component bolt name=Bolt type=Part
window open A.doc
select A.doc bolt
impact
combo
JOURNAL
# The next session shows what the impact command recorded.
printf 'load\nstart\nwindow open B.doc\ncombo\n' >"$work/next.journal"
expected='impact: 1 component: Bolt
combo: 2 lines
* 0 "Bolt"
  1 "Bolt" icon="Part"
combo: 2 lines
* 0 "Prêt pour la sélection"
  1 "Bolt" icon="Part"'

# A clean environment, away from the source and build trees.
host() {
  (cd "$work" && env -i PATH=/usr/bin:/bin HOME="$work" LANGUAGE=fr "$@")
}
run_prefix() {
  local at=$1 out
  rm -rf "$work/settings"
  out=$(host "$at/bin/zeq-host" --settings "$work/settings" session.journal &&
    host "$at/bin/zeq-host" --settings "$work/settings" next.journal) ||
    fail "zeq-host in $at failed on the session"
  [ "$out" = "$expected" ] || fail "zeq-host in $at printed:
$out
instead of:
$expected"
  if [ -e "$at/bin/zeq-desktop" ]; then
    out=$(printf 'load\nstart\nwindow open A.doc\ncombo\n' |
      host QT_QPA_PLATFORM=offscreen "$at/bin/zeq-desktop" --memory --journal -) ||
      fail "zeq-desktop in $at failed on a journal: $out"
    [ "$out" = 'combo: 1 line
* 0 "Prêt pour la sélection"' ] || fail "zeq-desktop in $at printed: $out"
  fi
  # A module that is not there is looked for, and told of, in the modules folder.
  out=$(printf 'load\n' | host "$at/bin/zeq-host" --memory --module Absent - 2>&1) &&
    fail "zeq-host in $at loaded a module that is not there"
  [[ $out == *" $(realpath "$at")/$lib/zeq-host/modules/libAbsent.so: no such file"* ]] ||
    fail "zeq-host in $at told of a missing module as: $out"
  # The sample module is loaded and started as the impact module is.
  local sample='load\nstart\nwindow open A.doc\nquit\n'
  out=$(printf "$sample" | host "$at/bin/zeq-host" --memory --module SampleModule - 2>&1) ||
    fail "zeq-host in $at did not load and start the sample module from its modules folder: $out"
  out=$(printf "$sample" |
    host ZEQ_MODULE_PATH="$work/pc" "$at/bin/zeq-host" --memory --module SampleModuleByPkgConfig - \
      2>&1) ||
    fail "zeq-host in $at did not load and start the module built with pkg-config: $out"
}
run_prefix "$prefix"
mv "$prefix" "$work/moved"
run_prefix "$work/moved"
echo "install test: the prefix works where it was installed and after a move"
