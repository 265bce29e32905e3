#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Makes the .deb, checks its dependencies, unpacks it into a scratch root
# and replays the demo's two sessions with the unpacked zeq-host: they must
# print what the build tree's zeq-host prints.
#   run-deb-test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/zeq-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "deb test: $*" >&2
  exit 1
}

"${CPACK:-cpack}" --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$work/cpack.log")"
debs=("$work"/package/*.deb)
[ -e "${debs[0]}" ] || fail "cpack made no .deb"
deb=${debs[0]}
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libsqlite3 libedit; do
  [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
contents=$(dpkg-deb -c "$deb")
[[ $contents == *"/usr/lib/zeq-host/modules/libZEQImmToolbarImpact.so"* ]] ||
  fail "the module is not in the package's modules folder"

dpkg -x "$deb" "$work/root"
replay() {
  local host=$1 settings=$2
  (cd "$work" && env -i PATH=/usr/bin:/bin HOME="$work" LANG=C \
    "$host" --settings "$settings" "$source/examples/first-session.journal" &&
    env -i PATH=/usr/bin:/bin HOME="$work" LANG=C \
      "$host" --settings "$settings" "$source/examples/second-session.journal") 2>&1
}
unpacked=$(replay "$work/root/usr/bin/zeq-host" "$work/unpacked-settings") ||
  fail "the unpacked zeq-host failed on the demo: $unpacked"
built=$(replay "$build/bin/zeq-host" "$work/built-settings") ||
  fail "the built zeq-host failed on the demo: $built"
[ "$unpacked" = "$built" ] || fail "the unpacked zeq-host printed
$unpacked
where the built one printed
$built"
[[ $unpacked == *"impact: "* ]] || fail "the demo ran no impact command: $unpacked"
echo "deb test: $(basename "$deb") depends on $depends; the demo runs from it"
