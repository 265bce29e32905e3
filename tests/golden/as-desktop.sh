#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Stands for zeq-host in the golden cases: the same journals replayed by
# zeq-desktop through its widgets, with its messages under zeq-host's name
# so that both programs give one transcript.
#   ZEQ_DESKTOP  the zeq-desktop program
set -uo pipefail
: "${ZEQ_DESKTOP:?}"
exec 3>&1
"$ZEQ_DESKTOP" --journal "$@" 2>&1 1>&3 3>&- | sed -u 's/^zeq-desktop: /zeq-host: /' >&2
exit "${PIPESTATUS[0]}"
