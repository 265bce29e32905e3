#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs a command on a private X server with a window manager, as a desktop
# user's window is framed and placed:
#   with-window-manager.sh COMMAND [ARG]...
# Without Xvfb or openbox (scripts/install-deps.sh installs them) it says so
# and exits 77, which CTest takes as a skip. Nothing waits for a time: the
# server tells its display once it takes clients, and openbox starts the
# command once it manages the screen and ends when the command has.
set -uo pipefail

for program in Xvfb openbox; do
  if ! command -v "$program" >/dev/null; then
    echo "skipped: $program is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zeq-wm.XXXXXX")
server=""
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
server=$!
if ! read -r display <"$work/display" || [ -z "$display" ]; then
  echo "Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
# A user of its own: nothing of the machine's desktop settings is read.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_DIRS="$work/config"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

{
  echo '#!/usr/bin/env bash'
  printf '%q ' "$@"
  echo ">\"$work/output\" 2>&1"
  echo "echo \$? >\"$work/status\""
  echo "openbox --exit"
} >"$work/run"
chmod +x "$work/run"
openbox --sm-disable --startup "$work/run" >"$work/openbox.log" 2>&1
[ -f "$work/output" ] && cat "$work/output"
if [ ! -f "$work/status" ]; then
  echo "openbox did not run the command:" >&2
  cat "$work/openbox.log" >&2
  exit 1
fi
exit "$(cat "$work/status")"
