#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# scripts/install-deps.sh on a machine made up for each case: the package
# database and apt-get are stand-ins that record what they were asked.
#   install-deps-test.sh SCRIPT
set -uo pipefail
script=$1
bash=$(command -v bash)
work=$(mktemp -d "${TMPDIR:-/tmp}/zeq-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "install-deps: $*"
  failures=$((failures + 1))
}

# A bin folder with the few tools the script uses, a dpkg-query that knows
# the packages listed in $work/installed (but with "bare"), and (with "apt")
# an apt-get that logs its arguments.
machine() {
  local bin=$work/$1
  mkdir -p "$bin"
  for tool in grep id cat; do ln -sf "$(command -v $tool)" "$bin/$tool"; done
  [ "${2:-}" = bare ] ||
    printf '#!%s\ngrep -qx "$3" "%s/installed" && printf "install ok installed"\n' "$bash" \
      "$work" >"$bin/dpkg-query"
  if [ "${2:-}" = apt ]; then
    printf '#!%s\necho "$*" >>"%s/apt.log"\n' "$bash" "$work" >"$bin/apt-get"
    printf '#!%s\n"$@"\n' "$bash" >"$bin/sudo"
  fi
  chmod +x "$bin"/*
  echo "$bin"
}
run() { # PATH_FOLDER [VAR=VALUE...]: runs the script, output in $work/out
  local path=$1
  shift
  env -i PATH="$path" "$@" "$bash" "$script" >"$work/out" 2>&1
}

with_apt=$(machine with-apt apt)
without_apt=$(machine without-apt)
without_dpkg=$(machine without-dpkg bare)

: >"$work/installed"
for value in 1 yes; do
  run "$with_apt" ZEQ_NO_INSTALL=$value
  status=$?
  [ $status -eq 1 ] || fail "ZEQ_NO_INSTALL=$value with packages missing exits $status, not 1"
  grep -q "libsqlite3-dev .*SQLite" "$work/out" || fail "the missing packages are not listed with why"
  grep -q "apt-get install .*libedit-dev" "$work/out" || fail "no install command is suggested"
  [ ! -e "$work/apt.log" ] || fail "ZEQ_NO_INSTALL=$value ran apt-get: $(cat "$work/apt.log")"
done

run "$without_apt"
status=$?
[ $status -eq 1 ] || fail "without apt-get it exits $status, not 1"
grep -q "no apt-get" "$work/out" && grep -q "uuid-dev" "$work/out" ||
  fail "without apt-get it does not name the packages: $(cat "$work/out")"

# Where nothing tells what is installed, the packages are named and the
# build goes on to find out.
run "$without_dpkg" ZEQ_NO_INSTALL=1
status=$?
[ $status -eq 0 ] || fail "without dpkg-query it exits $status, not 0"
grep -q "cannot be told" "$work/out" && grep -q "libedit-dev" "$work/out" ||
  fail "without dpkg-query it does not name the packages: $(cat "$work/out")"

echo cmake >"$work/installed"
run "$with_apt"
status=$?
[ $status -eq 0 ] || fail "installing exits $status: $(cat "$work/out")"
grep -q "install -y -qq g++ make" "$work/apt.log" 2>/dev/null ||
  fail "apt-get was not asked for the missing packages: $(cat "$work/apt.log" 2>/dev/null)"
grep -q "install.* cmake" "$work/apt.log" && fail "apt-get was asked for an installed package"
grep -q "Installing them" "$work/out" || fail "it does not say it installs"

rm -f "$work/apt.log"
printf '%s\n' cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
  libsqlite3-dev libedit-dev uuid-dev dpkg-dev lintian qt6-base-dev qt6-svg-dev \
  fonts-dejavu-core qt6-translations-l10n desktop-file-utils appstream debhelper abigail-tools \
  xvfb openbox shared-mime-info libpq-dev postgresql >"$work/installed"
run "$with_apt"
status=$?
[ $status -eq 0 ] && [ ! -s "$work/out" ] && [ ! -e "$work/apt.log" ] ||
  fail "with everything installed it says or does something: $(cat "$work/out")"

[ $failures -eq 0 ] && echo "install-deps: every case behaves"
exit $((failures > 0))
