#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The library package beside its next version: the libraries of this tree
# built once more as if their interface had changed (SONAME 1), packaged as
# libzeq-host1, and installed with dpkg into a scratch root together with
# the libzeq-host0 the deb test made. Nothing may overlap.
#   run-coinstall-test.sh SOURCE_DIR PACKAGE_DIR CXX
set -euo pipefail
source=$1 out=$2 cxx=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/zeq-coinstall.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "co-installation test: $*" >&2
  exit 1
}
current=("$out"/libzeq-host0_*.deb)
if [ ! -e "${current[0]}" ]; then
  echo "co-installation test: skipped, the deb test made no package in $out"
  exit 77
fi
version=$(dpkg-deb -f "${current[0]}" Version)
arch=$(dpkg-deb -f "${current[0]}" Architecture)

# Only the libraries are built; the packaging files give the package its
# copyright and changelog.
"${CMAKE:-cmake}" -S "$source" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_INSTALL_PREFIX=/usr -DZEQ_SOVERSION=1 \
  -DZEQ_BUILD_TESTS=OFF -DZEQ_BUILD_DESKTOP=OFF \
  -DZEQ_PACKAGE_MAINTAINER="$(dpkg-deb -f "${current[0]}" Maintainer)" >"$work/log" 2>&1 ||
  fail "configure failed: $(cat "$work/log")"
"${CMAKE:-cmake}" --build "$work/build" --target ZEQSystem ZEQFrame zeq_packaging_files \
  >"$work/log" 2>&1 || fail "build failed: $(cat "$work/log")"
DESTDIR=$work/next "${CMAKE:-cmake}" --install "$work/build" --component libzeq-host1 \
  >"$work/log" 2>&1 || fail "install failed: $(cat "$work/log")"
soname=$(readelf -dW "$work"/next/usr/lib/*/libZEQSystem.so.1 | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libZEQSystem.so.1 ] || fail "the next libZEQSystem's SONAME is '$soname'"

mkdir "$work/next/DEBIAN"
cat >"$work/next/DEBIAN/control" <<CONTROL
Package: libzeq-host1
Version: $version
Architecture: $arch
Multi-Arch: same
Maintainer: $(dpkg-deb -f "${current[0]}" Maintainer)
Description: host layer of zeq-host, its next interface
CONTROL
dpkg-deb --root-owner-group --build "$work/next" "$work/libzeq-host1.deb" >/dev/null

root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg --force-not-root --force-depends --root="$root" -i "${current[0]}" "$work/libzeq-host1.deb" \
  >"$work/dpkg.log" 2>&1 || fail "libzeq-host0 and libzeq-host1 do not install together:
$(cat "$work/dpkg.log")"
for library in libZEQSystem.so.0 libZEQFrame.so.0 libZEQSystem.so.1 libZEQFrame.so.1; do
  [ -n "$(find "$root/usr/lib" -name "$library")" ] || fail "$library is not installed"
done
echo "co-installation test: libzeq-host0 and libzeq-host1 $version installed together"
