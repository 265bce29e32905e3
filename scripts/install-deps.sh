#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs the Debian packages that building and testing need, when any is
# missing, after saying which and why.
#   ZEQ_NO_INSTALL=1  install nothing: list what is missing and exit 1 (any
#                     value but 0 or empty, so that "yes" or "true" do too)
# On a machine without apt-get it names the packages and exits 1; on one
# without dpkg it cannot tell what is installed: it names them all and leaves
# it to CMake to say which it cannot find.
set -euo pipefail

# Each package with the reason it is needed.
needs=(
  "cmake:configures and builds the project (3.25 or newer), runs the tests, makes the .deb"
  "g++:compiles the C++17 sources"
  "make:the build tool CMake generates for"
  "pkg-config:finds libedit, libuuid and libpq"
  "libgtest-dev:the unit tests (GoogleTest)"
  "libgmock-dev:the unit tests' mocks (GoogleMock)"
  "libbenchmark-dev:the benchmarks (Google Benchmark)"
  "libsqlite3-dev:zeq-host keeps the preferences in SQLite"
  "libpq-dev:the settings server backend talks to PostgreSQL through libpq"
  "postgresql:the settings server backend's tests run a private server (and psql)"
  "libedit-dev:zeq-host's shell edits lines and keeps their history"
  "uuid-dev:the impact command derives component UUIDs"
  "qt6-base-dev:zeq-desktop's widgets and its tests (Qt 6 Widgets, Qt Test)"
  "qt6-svg-dev:zeq-desktop draws its SVG icons at every scale"
  "fonts-dejavu-core:zeq-desktop's text on the offscreen platform (tests, screenshots)"
  "qt6-translations-l10n:Qt's own texts in zeq-desktop (dialogs, window menus) in the user's language"
  "desktop-file-utils:checks zeq-desktop's desktop entry (desktop-file-validate)"
  "appstream:checks zeq-desktop's metainfo (appstreamcli validate)"
  "xvfb:a private X server for zeq-desktop's tests of the window as a window manager frames it"
  "openbox:the window manager those tests run under (placing, framing, keeping the window's place)"
  "shared-mime-info:checks zeq-desktop's MIME type of product files (update-mime-database)"
  "dpkg-dev:dpkg-shlibdeps and dpkg-buildflags: the packages' dependencies, hardening flags"
  "lintian:checks the Debian packages the build makes (a packaging test)"
  "debhelper:builds the Debian packages from debian/ (scripts/debian-package.sh, CI)"
  "abigail-tools:holds the host libraries to their SONAME (abidw, abidiff: scripts/check-abi.sh)"
)

list() {
  for entry in "$@"; do
    printf '  %-18s %s\n' "${entry%%:*}" "${entry#*:}" >&2
  done
}

if ! command -v dpkg-query >/dev/null; then
  echo "This machine has no dpkg-query, so what is installed cannot be told here. The build" >&2
  echo "needs these (Debian names); the configure step says which it cannot find:" >&2
  list "${needs[@]}"
  exit 0
fi

missing=()
names=()
for entry in "${needs[@]}"; do
  package=${entry%%:*}
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$entry")
    names+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "The build needs these packages, which are not installed:" >&2
list "${missing[@]}"

if [ "${ZEQ_NO_INSTALL:-0}" != 0 ]; then
  echo "ZEQ_NO_INSTALL=$ZEQ_NO_INSTALL: nothing installed. Install them with:" >&2
  echo "  apt-get install ${names[*]}" >&2
  exit 1
fi
if ! command -v apt-get >/dev/null; then
  echo "This machine has no apt-get: install the packages above (Debian names) with its own" >&2
  echo "package manager, then run this again." >&2
  exit 1
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing them with ${sudo:+sudo }apt-get." >&2
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${names[@]}"
