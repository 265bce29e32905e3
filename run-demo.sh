#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The main job: builds zeq-host, zeq-desktop, the module and the impact
# command library (installing what a fresh Debian machine lacks), then
# replays two sessions of examples/ in two processes on a settings folder of
# the demo's own, two hosts running at once (the first taking in what the
# second records), and a desktop session through zeq-desktop's widgets on
# the offscreen platform, which leaves a picture of its window.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target zeq-host zeq-desktop >/dev/null

host=build/default/bin/zeq-host
settings=build/demo-settings
rm -rf "$settings" # each demo starts from no history

echo "== First session: select, impact, quit"
"$host" -x --settings "$settings" examples/first-session.journal
echo
echo "== Second session, a new process on the same settings folder"
"$host" -x --settings "$settings" examples/second-session.journal
echo
echo "== A desktop session, replayed through zeq-desktop's widgets (offscreen)"
picture=build/demo-desktop.png
QT_QPA_PLATFORM=offscreen build/default/bin/zeq-desktop -x --journal --settings "$settings" \
  --screenshot "$picture" --drop-down examples/desktop-session.journal
echo
echo "== Live history: two hosts running at once; the first takes in what the second records"
live=build/demo-live.txt
"$host" -x --settings "$settings" examples/live-watcher.journal >"$live" 2>&1 &
watcher=$!
"$host" -x --settings "$settings" examples/live-recorder.journal
status=0
wait "$watcher" || status=$?
echo "-- the first host, which was running all along:"
cat "$live"
[ "$status" -eq 0 ] || exit "$status"
echo
echo "The preferences are in $settings/ROQImpactCombo.sqlite3; the desktop's window is in $picture."
echo "On a machine with a display, open the window itself on the same history with:"
echo "  build/default/bin/zeq-desktop --settings $settings examples/engine.json examples/pump.json"
