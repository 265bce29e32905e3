#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the Debian source package and the binary packages from debian/,
# with Debian's own tools, in a clean copy of the committed tree, and checks
# them with lintian (pedantic tags included; any error or warning fails).
#   scripts/debian-package.sh OUTPUT_DIR
# The Maintainer is the packager's, which the project cannot know:
#   ZEQ_PACKAGE_MAINTAINER  "Name <address>", else DEBFULLNAME and DEBEMAIL
# It takes the place of @ZEQ_PACKAGE_MAINTAINER@ in debian/control and
# debian/changelog of the copy. Jobs: ZEQ_PACKAGE_JOBS, else nproc.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ne 1 ]; then
  echo "usage: scripts/debian-package.sh OUTPUT_DIR" >&2
  exit 2
fi
out=$(mkdir -p "$1" && cd "$1" && pwd)
maintainer=${ZEQ_PACKAGE_MAINTAINER:-}
if [ -z "$maintainer" ] && [ -n "${DEBEMAIL:-}" ]; then
  maintainer="${DEBFULLNAME:+$DEBFULLNAME }<$DEBEMAIL>"
fi
if [[ ! $maintainer =~ ^[^\<\>@]+\ \<[^\<\>\ ]+@[^\<\>\ ]+\>$ ]]; then
  echo "debian-package.sh: set ZEQ_PACKAGE_MAINTAINER=\"Name <address>\" (or DEBFULLNAME and" \
    "DEBEMAIL) to the packager's own; '$maintainer' is not of that form" >&2
  exit 2
fi
jobs=${ZEQ_PACKAGE_JOBS:-$(nproc)}

work=$(mktemp -d "${TMPDIR:-/tmp}/zeq-debian.XXXXXX")
trap 'rm -rf "$work"' EXIT
tree=$work/zeq-host
mkdir "$tree"
git -C "$root" archive --format=tar HEAD | tar -x -C "$tree"
for file in control changelog; do
  sed -i "s|@ZEQ_PACKAGE_MAINTAINER@|$maintainer|" "$tree/debian/$file"
done
version=$(dpkg-parsechangelog -l "$tree/debian/changelog" -S Version)
mv "$tree" "$tree-$version"
tree=$tree-$version

# Source first, then the binaries (which dh_auto_test tests) from the same tree.
(cd "$tree" && dpkg-buildpackage -us -uc -S -d && dpkg-buildpackage -us -uc -b "-j$jobs")
arch=$(dpkg --print-architecture)
made=("$work/zeq-host_$version.dsc" "$work/zeq-host_$version.tar."*
  "$work/zeq-host_${version}_source.changes" "$work/zeq-host_${version}_$arch.changes"
  "$work/zeq-host_${version}_$arch.buildinfo" "$work/zeq-host_${version}_source.buildinfo"
  "$work"/*.deb)
cp "${made[@]}" "$out"

status=0
for checked in "$out/zeq-host_$version.dsc" "$out/zeq-host_${version}_source.changes" \
  "$out/zeq-host_${version}_$arch.changes"; do
  # Lintian warns that it runs as root, which CI does.
  report=$(lintian --pedantic --fail-on error,warning,pedantic "$checked" 2>&1) || status=1
  report=$(grep -v '^running with root privileges' <<<"$report" || true)
  echo "lintian $(basename "$checked"): ${report:-clean}"
done
exit $status
