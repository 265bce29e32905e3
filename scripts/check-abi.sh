#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Holds shared libraries to the version policy (README: Versions): each
# library beside the ABI dump kept for its SONAME, DUMP_DIR/SONAME.abi.
#   check-abi.sh [--update] DUMP_DIR LIBRARY HEADER_DIRS [LIBRARY HEADER_DIRS]...
# HEADER_DIRS (folders separated by colons) hold the library's public
# headers: types declared elsewhere are not its interface. A change that
# breaks a program built against the dump fails, unless the SONAME went up
# with it (then there is no dump for it yet: --update writes one, and the
# old one goes). An addition passes, with a note; --update records it. Exit status: 0 kept, 1 broken or no dump, 2 usage, 77 no libabigail.
set -euo pipefail
update=0
if [ "${1:-}" = --update ]; then
  update=1
  shift
fi
if [ $# -lt 3 ] || [ $(($# % 2)) -ne 1 ]; then
  echo "usage: check-abi.sh [--update] DUMP_DIR LIBRARY HEADER_DIRS [LIBRARY HEADER_DIRS]..." >&2
  exit 2
fi
if ! command -v abidw >/dev/null || ! command -v abidiff >/dev/null; then
  echo "check-abi: skipped, abidw and abidiff are not installed (Debian: abigail-tools)"
  exit 77
fi
dumps=$1
shift
work=$(mktemp -d "${TMPDIR:-/tmp}/zeq-abi.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The interface as its public headers declare it, without the places of
# things (which would change with every edit).
dump() {
  local library=$1 headers=$2 output=$3 folder options=()
  IFS=: read -r -a folders <<<"$headers"
  for folder in "${folders[@]}"; do options+=(--headers-dir "$folder"); done
  abidw --no-show-locs --no-corpus-path --no-comp-dir-path --drop-private-types "${options[@]}" \
    --out-file "$output" "$library"
}

status=0
while [ $# -gt 0 ]; do
  library=$1 headers=$2
  shift 2
  soname=$(readelf -dW "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  [ -n "$soname" ] || {
    echo "check-abi: $library has no SONAME" >&2
    exit 1
  }
  # The interface's types come from the debug information.
  readelf -SW "$library" | grep -q '\.debug_info' || {
    echo "check-abi: $library has no debug information to read its interface from" >&2
    exit 1
  }
  kept=$dumps/$soname.abi
  if [ $update = 1 ]; then
    mkdir -p "$dumps"
    # The dumps of the library's earlier SONAMEs go with the bump.
    find "$dumps" -maxdepth 1 -name "${soname%.so.*}.so.*.abi" ! -name "$soname.abi" -delete
    dump "$library" "$headers" "$kept"
    echo "check-abi: wrote $kept"
    continue
  fi
  if [ ! -e "$kept" ]; then
    echo "check-abi: $soname has no ABI dump in $dumps: write it with --update once its" \
      "interface is the one to keep" >&2
    status=1
    continue
  fi
  dump "$library" "$headers" "$work/$soname.abi"
  # Anything but an addition counts as breaking: libabigail itself calls
  # only a removal certain to, and a type that grew or a virtual function
  # more only a change to review, though a program built before breaks.
  result=0 changed=0
  report=$(abidiff --no-added-syms "$kept" "$work/$soname.abi" 2>&1) || changed=$?
  abidiff "$kept" "$work/$soname.abi" >"$work/added" 2>&1 || result=$?
  if [ $((changed & 12)) -ne 0 ]; then
    echo "check-abi: $soname changed incompatibly: raise the SONAME (ZEQ_SOVERSION), or undo it" >&2
    echo "$report" >&2
    status=1
  elif [ $(((result | changed) & 3)) -ne 0 ]; then
    echo "check-abi: abidiff could not compare $kept with $library: $report" >&2
    status=1
  elif [ $((result & 4)) -ne 0 ]; then
    echo "check-abi: $soname changed compatibly (--update records it):"
    cat "$work/added"
  else
    echo "check-abi: $soname: interface kept"
  fi
done
exit $status
