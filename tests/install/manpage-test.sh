#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# A program's manual page and its --help describe the same program: the
# same options, and the version --version gives.
#   manpage-test.sh PROGRAM PAGE
set -euo pipefail
program=$1 page=$2
fail() {
  echo "manual page test: $*" >&2
  exit 1
}
run() { env -i PATH=/usr/bin:/bin HOME=/nonexistent QT_QPA_PLATFORM=offscreen "$program" "$@"; }
help=$(run --help) || fail "$program --help failed"
version=$(run --version | head -n 1) || fail "$program --version failed"
name=$(basename "$program")

# The options a row of the help starts with; the rows that go on with an
# option's text are indented further.
from_help=$(sed -n 's/^ \{1,6\}\(-[^ ].*\)$/\1/p' <<<"$help" | sed 's/  .*//' |
  grep -oE -- '--?[a-z][a-z-]*' | sort -u)
# The heads of the page's .TP entries under OPTIONS, "\-" read as "-".
from_page=$(awk '/^\.SH /{on = ($2 == "OPTIONS")} on && last == ".TP" {print} {last = $0}' "$page" |
  sed 's/\\-/-/g' | grep -oE -- '--?[a-z][a-z-]*' | sort -u)
[ -n "$from_help" ] || fail "no option found in $name --help: $help"
[ "$from_help" = "$from_page" ] || fail "$name --help and $page list different options:
$(diff <(echo "$from_help") <(echo "$from_page"))"
grep -qF ".TH " "$page" && [[ $(grep '^\.TH ' "$page") == *"\"$version\""* ]] ||
  fail "the page's title line does not give the version '$version': $(grep '^\.TH ' "$page")"
echo "manual page test: $page lists the $(wc -l <<<"$from_help") options of $name --help, for $version"
