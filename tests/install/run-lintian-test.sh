#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Each Debian package the deb test made must pass lintian, pedantic tags
# included, with no error or warning.
#   run-lintian-test.sh PACKAGE_DIR
set -euo pipefail
out=$1
if ! command -v lintian >/dev/null; then
  echo "lintian test: skipped, lintian is not installed (scripts/install-deps.sh installs it)"
  exit 77
fi
debs=("$out"/*.deb)
# The deb test says why it made none.
[ -e "${debs[0]}" ] || {
  echo "lintian test: skipped, the deb test made no package in $out"
  exit 77
}
status=0
for deb in "${debs[@]}"; do
  # Lintian warns that it runs as root, which a test run may well do.
  report=$(lintian --pedantic --fail-on error,warning,pedantic "$deb" 2>&1) || status=1
  report=$(grep -v '^running with root privileges' <<<"$report" || true)
  echo "lintian $(basename "$deb"): ${report:-clean}"
done
exit $status
