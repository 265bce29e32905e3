#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Makes docs/zeq-desktop.png, the picture at the top of the README: the
# desktop's main window with the impact combo's drop-down open, drawn on the
# offscreen platform from examples/desktop-session.journal.
#   scripts/make-screenshot.sh [BUILD_FOLDER]   (default build/default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
if [ ! -x "$build/bin/zeq-desktop" ]; then
  cmake --preset default >/dev/null
  cmake --build --preset default -j "$(nproc)" --target zeq-desktop >/dev/null
fi
mkdir -p docs
QT_QPA_PLATFORM=offscreen LANG=C LANGUAGE= "$build/bin/zeq-desktop" --memory --journal \
  --screenshot docs/zeq-desktop.png --drop-down examples/desktop-session.journal >/dev/null
echo "Wrote docs/zeq-desktop.png"
