#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Makes the Debian packages and checks what each holds and depends on, that
# together they hold what an install does, that the binaries are hardened,
# then installs them with dpkg into a scratch root, replays the demo with
# both programs from there and removes them again, leaving nothing.
#   run-deb-test.sh BUILD_DIR SOURCE_DIR PACKAGE_DIR
# The packages stay in PACKAGE_DIR for the lintian test.
set -euo pipefail
build=$1 source=$2 out=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/zeq-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "deb test: $*" >&2
  exit 1
}

rm -rf "$out"
if ! grep -q '^set(CPACK_DEBIAN_PACKAGE_MAINTAINER "..*")$' "$build/CPackConfig.cmake" 2>/dev/null; then
  echo "deb test: skipped, the build has no package maintainer (ZEQ_PACKAGE_MAINTAINER, README)"
  exit 77
fi
"${CPACK:-cpack}" --config "$build/CPackConfig.cmake" -B "$out" >"$work/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$work/cpack.log")"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
arch=$(dpkg --print-architecture)
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
packages=(zeq-host libzeq-host0 zeq-host-modules zeq-host-data libzeq-host-dev)
[ -e "$build/bin/zeq-desktop" ] && packages+=(zeq-desktop)
arch_of() { if [ "$1" = zeq-host-data ]; then echo all; else echo "$arch"; fi; }
made=$(cd "$out" && ls -- *.deb | sort)
wanted=$(for package in "${packages[@]}"; do
  echo "${package}_${version}_$(arch_of "$package").deb"
done | sort)
[ "$made" = "$wanted" ] || fail "cpack made
$made
instead of
$wanted"
deb() { echo "$out/${1}_${version}_$(arch_of "$1").deb"; }
files() { dpkg-deb -c "$(deb "$1")" | awk '{print substr($6, 2)}' | grep -v '/$'; }

# What each package holds, and what it must not.
lib=/usr/lib/$triplet
declare -A holds=(
  [zeq-host]="/usr/bin/zeq-host /usr/share/man/man1/zeq-host.1.gz
    /usr/share/bash-completion/completions/zeq-host
    /usr/share/doc/zeq-host/examples/first-session.journal"
  [zeq-desktop]="/usr/bin/zeq-desktop /usr/share/man/man1/zeq-desktop.1.gz
    /usr/share/doc/zeq-desktop/examples/engine.json
    /usr/share/mime/packages/org.zeqhost.zeqdesktop.xml"
  [libzeq-host0]="$lib/libZEQSystem.so.0 $lib/libZEQFrame.so.0"
  [zeq-host-modules]="$lib/zeq-host/modules/libZEQImmToolbarImpact.so
    $lib/zeq-host/modules/libZEQImmROQServices.so"
  [zeq-host-data]="/usr/share/zeq-host/icons.list"
  [libzeq-host-dev]="/usr/include/zeq-host/ZEQOMModule.h $lib/libZEQSystem.so $lib/libZEQFrame.so
    $lib/pkgconfig/zeq-host.pc $lib/cmake/ZEQHost/ZEQHostConfig.cmake"
)
for package in "${packages[@]}"; do
  list=$(files "$package")
  for file in ${holds[$package]} /usr/share/doc/$package/copyright \
    /usr/share/doc/$package/changelog.gz; do
    grep -qxF "$file" <<<"$list" || fail "$package does not hold $file"
  done
  if [ "$package" != libzeq-host-dev ] && grep -E '\.so$' <<<"$list" | grep -v /modules/; then
    fail "$package holds a library link, which belongs in libzeq-host-dev"
  fi
  grep -E '\.[1-9]$' <<<"$list" && fail "$package holds a manual page left uncompressed"
  # The library package holds only what is named by its version,
  # so that the next one installs beside it.
  if [ "$package" = libzeq-host0 ]; then
    others=$(grep -vE "^($lib/lib[^/]+\.so\.0(\.[0-9.]+)?|/usr/share/(doc|lintian/overrides)/libzeq-host0(/.*)?)$" \
      <<<"$list" || true)
    [ -z "$others" ] || fail "libzeq-host0 holds what the next version would too: $others"
  fi
done
# Together they hold just what an install of the build does.
DESTDIR=$work/staged "${CMAKE:-cmake}" --install "$build" --prefix /usr >/dev/null
installed=$(cd "$work/staged" && find . \( -type f -o -type l \) | cut -c2- | sort)
packaged=$(for package in "${packages[@]}"; do files "$package"; done |
  grep -vE '^/usr/share/(doc/[^/]+/(copyright|changelog.gz)|lintian/overrides/.*)$' | sort)
[ "$installed" = "$packaged" ] || fail "the packages and an install differ:
$(diff <(echo "$installed") <(echo "$packaged"))"
# What makes the desktop program known to a desktop session goes with it.
if integration=$(grep -E '^/usr/share/(applications|metainfo|icons|mime)/' <<<"$installed"); then
  desktop_files=$(files zeq-desktop 2>/dev/null || true)
  while read -r file; do
    grep -qxF "$file" <<<"$desktop_files" || fail "$file is not in zeq-desktop"
  done <<<"$integration"
fi

# pkg-config gets plain paths below /usr, which it leaves out where they are
# the system's own.
pc=$(dpkg-deb --fsys-tarfile "$(deb libzeq-host-dev)" | tar -xO ".$lib/pkgconfig/zeq-host.pc")
grep -qx 'prefix=/usr' <<<"$pc" || fail "zeq-host.pc does not name the prefix /usr: $pc"
control() { dpkg-deb -f "$(deb "$1")" "$2"; }
for package in zeq-host zeq-desktop libzeq-host-dev zeq-host-modules; do
  [[ " ${packages[*]} " == *" $package "* ]] || continue
  [[ $(control "$package" Depends) == *"libzeq-host0 (= $version)"* ]] ||
    fail "$package does not depend on libzeq-host0 (= $version): $(control "$package" Depends)"
done
for package in zeq-host zeq-desktop; do
  [[ " ${packages[*]} " == *" $package "* ]] || continue
  for needed in zeq-host-modules zeq-host-data; do
    [[ $(control "$package" Depends) == *"$needed (= $version)"* ]] ||
      fail "$package does not depend on $needed (= $version): $(control "$package" Depends)"
  done
done
for library in libc6 libsqlite3 libedit; do
  [[ $(control zeq-host Depends) == *"$library"* ]] ||
    fail "zeq-host's Depends lacks $library: $(control zeq-host Depends)"
done
if [ -e "$(deb zeq-desktop)" ]; then
  [[ $(control zeq-desktop Depends) == *libqt6svg6* ]] ||
    fail "zeq-desktop's Depends lacks the SVG icon engine: $(control zeq-desktop Depends)"
fi
# The libraries' package: shlibs for both, the linker cache rebuilt by
# dpkg's trigger, and no maintainer script.
dpkg-deb -e "$(deb libzeq-host0)" "$work/control"
for library in libZEQSystem libZEQFrame; do
  grep -qx "$library 0 libzeq-host0 (>= $version)" "$work/control/shlibs" ||
    fail "the shlibs file does not name $library: $(cat "$work/control/shlibs")"
done
grep -qx 'activate-noawait ldconfig' "$work/control/triggers" ||
  fail "libzeq-host0 has no ldconfig trigger"
for script in preinst postinst prerm postrm; do
  [ ! -e "$work/control/$script" ] || fail "libzeq-host0 has a $script: $(cat "$work/control/$script")"
done

# Hardened: relocations read-only and bound at start, a stack protector in
# every binary, fortified calls in the programs.
root=$work/root
for package in "${packages[@]}"; do dpkg-deb -x "$(deb "$package")" "$work/unpacked"; done
while read -r binary; do
  name=${binary#"$work/unpacked"}
  dynamic=$(readelf -dW "$binary") headers=$(readelf -lW "$binary") symbols=$(readelf --dyn-syms -W "$binary")
  [[ $headers == *GNU_RELRO* ]] || fail "$name has no read-only relocations"
  [[ $dynamic == *"(FLAGS)"*BIND_NOW* || $dynamic == *"(FLAGS_1)"*NOW* ]] ||
    fail "$name does not bind at start"
  [[ $symbols == *__stack_chk_fail* ]] || fail "$name has no stack protector"
  if [[ $name == /usr/bin/* ]] && ! grep -qE ' __[a-z_]+_chk(@|$)' <<<"$symbols"; then
    fail "$name calls no fortified function"
  fi
done < <(find "$work/unpacked" -type f \( -path '*/bin/*' -o -name '*.so*' \))

# Installed with dpkg into a root of its own, the libraries and the
# programs' own dependencies being those of this machine.
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
debs=()
for package in "${packages[@]}"; do debs+=("$(deb "$package")"); done
dpkg --force-not-root --force-depends --root="$root" -i "${debs[@]}" >"$work/dpkg.log" 2>&1 ||
  fail "dpkg -i failed: $(cat "$work/dpkg.log")"

libs=$(PKG_CONFIG_PATH=$root$lib/pkgconfig pkg-config --libs zeq-host)
libs=${libs% }
[ "$libs" = "-lZEQFrame -lZEQSystem" ] ||
  fail "pkg-config --libs zeq-host gives '$libs', not the system's library folder left out"

replay() {
  local host=$1 settings=$2
  (cd "$work" && env -i PATH=/usr/bin:/bin HOME="$work" LANG=C \
    "$host" --settings "$settings" "$source/examples/first-session.journal" &&
    env -i PATH=/usr/bin:/bin HOME="$work" LANG=C \
      "$host" --settings "$settings" "$source/examples/second-session.journal") 2>&1
}
from_root=$(replay "$root/usr/bin/zeq-host" "$work/root-settings") ||
  fail "the installed zeq-host failed on the demo: $from_root"
built=$(replay "$build/bin/zeq-host" "$work/built-settings") ||
  fail "the built zeq-host failed on the demo: $built"
[ "$from_root" = "$built" ] || fail "the installed zeq-host printed
$from_root
where the built one printed
$built"
[[ $from_root == *"impact: "* ]] || fail "the demo ran no impact command: $from_root"
if [ -e "$root/usr/bin/zeq-desktop" ]; then
  journal='load
start
window open A.doc
combo'
  desktop=$(cd "$work" && env -i PATH=/usr/bin:/bin HOME="$work" LANG=C QT_QPA_PLATFORM=offscreen \
    "$root/usr/bin/zeq-desktop" --memory --journal - <<<"$journal" 2>&1) ||
    fail "the installed zeq-desktop failed on a journal: $desktop"
  [ "$desktop" = 'combo: 1 line
* 0 "Ready for selection"' ] || fail "the installed zeq-desktop printed: $desktop"
fi

dpkg --force-not-root --root="$root" --purge "${packages[@]}" >"$work/dpkg.log" 2>&1 ||
  fail "dpkg --purge failed: $(cat "$work/dpkg.log")"
left=$(cd "$root" && find . -mindepth 1 -not -path './var/lib/dpkg*' -not -path ./var/lib \
  -not -path ./var)
[ -z "$left" ] || fail "removing the packages left: $left"
still=$(dpkg --root="$root" -l 2>/dev/null | grep -E '^[a-z][a-z] ' | grep -v '^pn' || true)
[ -z "$still" ] || fail "dpkg still knows of: $still"
echo "deb test: ${packages[*]}: installed, ran and removed in a scratch root"
