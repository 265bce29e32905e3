#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Redraws the README's pictures of zeq-desktop's window as a window manager
# shows it (Xvfb and openbox, which scripts/install-deps.sh installs): the
# first start, a long status message, the View menu and About, in English
# and German, as docs/zeq-desktop-WHAT-LANGUAGE.png.
#   scripts/make-window-screenshots.sh [BUILD_FOLDER]   (default build/default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
if [ ! -x "$build/bin/desktop_screenshots" ]; then
  cmake --preset default >/dev/null
  cmake --build --preset default -j "$(nproc)" --target desktop_screenshots >/dev/null
fi
mkdir -p docs
for language in en de; do
  LANG=C LANGUAGE=$([ "$language" = en ] || echo "$language") \
    bash desktop/tests/with-window-manager.sh "$PWD/$build/bin/desktop_screenshots" \
    "$PWD/docs" "$language"
done
echo "Wrote docs/zeq-desktop-{first-start,status-bar,view-menu,about}-{en,de}.png"
