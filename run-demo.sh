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
# A first build takes about a minute on a few cores, a later one seconds;
# the compiler's own output goes to a log, shown when the build fails.
started=$SECONDS
log=build/demo-build.log
mkdir -p build
echo "== Building zeq-host, zeq-desktop and the module in build/default (log: $log)..."
if ! { cmake --preset default && cmake --build --preset default -j "$(nproc)" \
  --target zeq-host zeq-desktop; } >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "run-demo.sh: the build failed; the whole log is $log" >&2
  exit 1
fi
echo "   built in $((SECONDS - started)) s"
echo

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
