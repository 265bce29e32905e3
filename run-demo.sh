#!/usr/bin/env bash
# The main job: builds zeq-host, the module and the impact command library
# (installing what a fresh Debian machine lacks), then replays two sessions
# of examples/ in two processes on a settings folder of the demo's own.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target zeq-host >/dev/null

host=build/default/bin/zeq-host
settings=build/demo-settings
rm -rf "$settings" # each demo starts from no history

echo "== First session: select, impact, quit"
"$host" -x --settings "$settings" examples/first-session.journal
echo
echo "== Second session, a new process on the same settings folder"
"$host" -x --settings "$settings" examples/second-session.journal
echo
echo "The preferences are in $settings/ROQImpactCombo.sqlite3."
