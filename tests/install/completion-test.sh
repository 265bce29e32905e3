#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The bash completion of zeq-host, called as bash calls it: each case sets
# the words of a command line and checks what it offers.
#   completion-test.sh COMPLETION_FILE MODULES_FROM_PROGRAM
set -uo pipefail
# shellcheck disable=SC1090
source "$1"
work=$(mktemp -d "${TMPDIR:-/tmp}/zeq-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/modules" "$work/dir/sub" "$work/prefix/bin/$2" && cd "$work" || exit 1
touch modules/libFirstModule.so modules/libOtherModule.so a.journal b.txt \
  "prefix/bin/$2/libInstalledModule.so"
# A program of that installation, typed as a symbolic link to it.
printf '#!/bin/sh\n' >prefix/bin/zeq-host && chmod +x prefix/bin/zeq-host
ln -s prefix/bin/zeq-host zeq-host-link
# The zeq-host that a bare "zeq-host" finds is one of the test's own, with
# one module, whatever this machine has installed.
mkdir -p "onpath/bin/$2" && touch "onpath/bin/$2/libPathModule.so"
cp prefix/bin/zeq-host onpath/bin/zeq-host
PATH=$work/onpath/bin:$PATH
failures=0

# What the completion asked of bash for its replies, such as "-o filenames".
# shellcheck disable=SC2317 # bash calls it from the completion
compopt() {
  asked+="$* "
}

# expect "EXPECTED REPLIES" WORD...: the last word is the one completed.
expect() {
  local expected=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  asked=""
  _zeq_host
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
  got=${got% }
  if [ "$got" != "$expected" ]; then
    echo "completing '$*': got '$got', expected '$expected'"
    failures=$((failures + 1))
  fi
}

expect "--settings-server= --settings=" zeq-host --set
printf '[zeq]\nhost=db.example\n  [lab] \ndbname=lab\n' >"$work/services"
PGSERVICEFILE="$work/services" expect "service=lab service=zeq" zeq-host --settings-server=s
expect "--memory --module=" zeq-host --m
expect "--color=" zeq-host --co
expect "always auto" zeq-host --color=a
expect "never" zeq-host --color n
expect "dir" zeq-host --settings d
# Folders go on with a slash, so that the ones inside can be reached.
[[ $asked == *"-o filenames"* ]] || {
  echo "completing a folder asked for '$asked', not -o filenames"
  failures=$((failures + 1))
}
expect "dir/sub" zeq-host --resources=dir/
expect "InstalledModule" ./zeq-host-link --module=
export ZEQ_MODULE_PATH=$work/modules
expect "FirstModule" zeq-host --module F
expect "FirstModule OtherModule PathModule" zeq-host --module=
expect "a.journal dir modules onpath prefix" zeq-host ""
touch -- -dash.journal
expect "-dash.journal" zeq-host -- -
expect "-- --color= --echo --help --interactive --memory --module= --resources= --settings-server= --settings= --version -h -i -x" zeq-host -
[ $failures -eq 0 ] && echo "completion: every case offers what it should"
exit $((failures > 0))
