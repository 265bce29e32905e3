#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# scripts/check-abi.sh on a small library of its own: a compatible change
# passes, an incompatible one fails, and so does one made with the SONAME
# raised until its dump is written, which replaces the old one.
#   check-abi-test.sh CHECK_ABI CXX
set -euo pipefail
check=$1 cxx=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/zeq-abi-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "check-abi test: $*" >&2
  exit 1
}
if ! command -v abidw >/dev/null; then
  echo "check-abi test: skipped, abidw is not installed (Debian: abigail-tools)"
  exit 77
fi

# library SONAME_NUMBER HEADER_BODY: libshape.so built from one header.
library() {
  rm -rf "$work/lib" && mkdir -p "$work/lib/include"
  printf '#pragma once\n%s\n' "$2" >"$work/lib/include/shape.h"
  printf '#include "shape.h"\nint Area(const Shape& s) { return s.width * s.height; }\n%s\n' \
    "${3:-}" >"$work/lib/shape.cpp"
  "$cxx" -std=c++17 -g -O2 -shared -fPIC -I"$work/lib/include" "$work/lib/shape.cpp" \
    -Wl,-soname,libshape.so.$1 -o "$work/lib/libshape.so"
}
run() { bash "$check" "$@" "$work/lib/libshape.so" "$work/lib/include" >"$work/out" 2>&1; }

shape='struct Shape { int width; int height; };
int Area(const Shape& s);'
library 1 "$shape"
run --update "$work/abi" || fail "--update failed: $(cat "$work/out")"
[ -s "$work/abi/libshape.so.1.abi" ] || fail "--update wrote no libshape.so.1.abi"
run "$work/abi" || fail "the same library does not pass: $(cat "$work/out")"
grep -q "interface kept" "$work/out" || fail "the same library: $(cat "$work/out")"

# A function more is a compatible change.
library 1 "$shape
int Perimeter(const Shape& s);" 'int Perimeter(const Shape& s) { return 2 * (s.width + s.height); }'
run "$work/abi" || fail "a function added fails: $(cat "$work/out")"
grep -q "changed compatibly" "$work/out" || fail "a function added: $(cat "$work/out")"

# A member more changes the size a caller allocates: incompatible.
wider='struct Shape { int width; int height; int depth; };
int Area(const Shape& s);'
library 1 "$wider"
run "$work/abi" && fail "a member added to Shape passes under the same SONAME: $(cat "$work/out")"
grep -q "libshape.so.1 changed incompatibly" "$work/out" ||
  fail "a member added to Shape: $(cat "$work/out")"

# Raised with it, the SONAME has no dump until one is written.
library 2 "$wider"
run "$work/abi" && fail "a new SONAME without a dump passes"
grep -q "libshape.so.2 has no ABI dump" "$work/out" || fail "a new SONAME: $(cat "$work/out")"
run --update "$work/abi" || fail "--update of the new SONAME failed: $(cat "$work/out")"
[ ! -e "$work/abi/libshape.so.1.abi" ] || fail "the old SONAME's dump was kept"
run "$work/abi" || fail "the new SONAME with its dump fails: $(cat "$work/out")"
echo "check-abi test: compatible change kept, incompatible ones refused until the SONAME is raised"
