#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The bash completion of zeq-desktop, called as bash calls it: each case
# sets the words of a command line and checks what it offers.
#   completion-test.sh COMPLETION_FILE MODULES_FROM_PROGRAM
set -uo pipefail
# shellcheck disable=SC1090
source "$1"
work=$(mktemp -d "${TMPDIR:-/tmp}/zeq-desktop-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/modules" "$work/dir" "$work/prefix/bin/$2" && cd "$work" || exit 1
touch modules/libFirstModule.so engine.json pump.json a.journal shot.png notes.txt \
  "prefix/bin/$2/libInstalledModule.so"
printf '#!/bin/sh\n' >prefix/bin/zeq-desktop && chmod +x prefix/bin/zeq-desktop
failures=0

# shellcheck disable=SC2317 # bash calls it from the completion
compopt() { :; }

# A case a line: what it offers, sorted, then the words typed before the
# one being completed, then that word.
while IFS='|' read -r expected words last; do
  # shellcheck disable=SC2206 # the words are split as typed
  COMP_WORDS=(zeq-desktop $words "$last")
  [[ $words == ./* ]] && COMP_WORDS=($words "$last")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _zeq_desktop
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
  if [ "${got% }" != "$expected" ]; then
    echo "completing '${COMP_WORDS[*]}': got '${got% }', expected '$expected'"
    failures=$((failures + 1))
  fi
done <<CASES
dir engine.json modules prefix pump.json||
a.journal dir modules prefix|--journal|
a.journal dir modules prefix|--jour --memory|
dir modules prefix shot.png|--journal --screenshot|
dir modules prefix|--settings|
dir||--resources=d
dir engine.json modules prefix pump.json|--memory --|
--screenshot=||--scr
--memory --module=||--m
--drop-down||--d
InstalledModule|./prefix/bin/zeq-desktop|--module=
-- --drop-down --echo --help --journal --memory --module= --resources= --screenshot= --settings-server= --settings= --version -h -platform -reverse -style -x||-
offscreen|-platform|o
Fusion|-style|F
CASES
ZEQ_MODULE_PATH=$work/modules
COMP_WORDS=(zeq-desktop --module F) COMP_CWORD=2 COMPREPLY=()
_zeq_desktop
[ "${COMPREPLY[*]}" = FirstModule ] || {
  echo "completing a module of ZEQ_MODULE_PATH: got '${COMPREPLY[*]}'"
  failures=$((failures + 1))
}
[ $failures -eq 0 ] && echo "completion: every case offers what it should"
exit $((failures > 0))
