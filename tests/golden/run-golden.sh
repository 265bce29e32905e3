#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs one golden case and compares its transcript with the expected one.
#   run-golden.sh CASE.golden CASE.expected
# Environment: ZEQ_HOST (the program), ZEQ_SOURCE_DIR, ZEQ_BINARY_DIR (where
# the program and the fixtures live), ZEQ_UTF8_STRESS (decoder stress file,
# may be empty). ZEQ_GOLDEN_UPDATE=1 rewrites the expected transcript.
#
# A case is a list of steps, each starting with a directive line:
#   == run [ARGS]      the lines up to the next directive are a journal,
#                      replayed by a new zeq-host process: zeq-host ARGS FILE
#   == stdin [ARGS]    the same, with the journal on standard input (zeq-host ARGS -)
#   == exec ARGS       zeq-host ARGS, with nothing on standard input
#   == sh              the lines are a bash script (setup, or a look at files)
#   == host NAME [ARGS]  sends the lines to the shell `zeq-host -i ARGS` NAME,
#                      started on first use and kept running, then waits until
#                      NAME has answered them (it sends `combo` and reads the
#                      printed combo, which belongs to the transcript)
#   == end NAME        closes NAME's input, which ends its session
# Every process shares the case's settings folder $SETTINGS (through
# ZEQ_SETTINGS_DIR). In ARGS and scripts, $WORK is the case's own folder,
# $SRC the source tree, $BIN the program's folder, $DATA the stress file.
# The transcript shows each step, its standard output, its standard error
# with "stderr: " before each line, and "exit: N"; the case's folders appear
# as WORK, SRC and BIN.
set -uo pipefail

case_file=$1
expected=$2
: "${ZEQ_HOST:?}" "${ZEQ_SOURCE_DIR:?}" "${ZEQ_BINARY_DIR:?}"
# The shell steps need a program with a shell; ZEQ_HOST may be one without.
ZEQ_SHELL_HOST=${ZEQ_SHELL_HOST:-$ZEQ_HOST}

# A case that reads the decoder stress file says so with a line "#needs DATA".
if grep -q '^#needs DATA' "$case_file" && [ -z "${ZEQ_UTF8_STRESS:-}" ]; then
  echo "golden: skipped, the UTF-8 stress file is not available"
  exit 77
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zeq-golden.XXXXXX")
trap 'chmod -R u+w "$WORK" 2>/dev/null; rm -rf "$WORK"' EXIT
SRC=$ZEQ_SOURCE_DIR
BIN=$ZEQ_BINARY_DIR
DATA=${ZEQ_UTF8_STRESS:-}
SETTINGS=$WORK/settings
export WORK SRC BIN DATA SETTINGS
mkdir -p "$WORK/home"

# A fixed environment: no user settings, no language, no terminal.
export ZEQ_SETTINGS_DIR=$SETTINGS HOME=$WORK/home LANG=C
unset XDG_CONFIG_HOME XDG_STATE_HOME LANGUAGE LC_ALL LC_MESSAGES ROQNav_IG_ClearHistory NO_COLOR \
  ZEQ_RESOURCES_DIR ZEQ_MODULE_PATH

transcript=$WORK/transcript
: >"$transcript"
declare -A host_pid host_in host_out

show_stderr() { sed 's/^/stderr: /' "$1" >>"$transcript"; }

# Reads NAME's answer to a `combo`: its first line, then as many lines as it counts.
sync_host() {
  local name=$1 line count
  echo "combo" >&"${host_in[$name]}"
  while true; do
    if ! IFS= read -r -t 60 line <&"${host_out[$name]}"; then
      echo "golden: host $name did not answer" >>"$transcript"
      return 1
    fi
    echo "$line" >>"$transcript"
    if [[ $line =~ ^combo:\ ([0-9]+)\ lines?$ ]]; then
      count=${BASH_REMATCH[1]}
      while ((count-- > 0)); do
        IFS= read -r -t 60 line <&"${host_out[$name]}" && echo "$line" >>"$transcript"
      done
      return 0
    fi
  done
}

start_host() {
  local name=$1
  shift
  mkfifo "$WORK/$name.in" "$WORK/$name.out"
  (cd "$WORK" && eval "exec \"\$ZEQ_SHELL_HOST\" -i $*" <"$WORK/$name.in" >"$WORK/$name.out" \
    2>"$WORK/$name.err") &
  host_pid[$name]=$!
  local in out
  exec {in}>"$WORK/$name.in"
  exec {out}<"$WORK/$name.out"
  host_in[$name]=$in
  host_out[$name]=$out
}

end_host() {
  local name=$1
  exec {host_in[$name]}>&-
  cat <&"${host_out[$name]}" >>"$transcript"
  exec {host_out[$name]}<&-
  wait "${host_pid[$name]}"
  local status=$?
  unset "host_pid[$name]"
  show_stderr "$WORK/$name.err"
  echo "exit: $status" >>"$transcript"
}

step=0
run_step() {
  local directive=$1 body=$2
  [ -z "$directive" ] && return 0
  step=$((step + 1))
  echo "$directive" >>"$transcript"
  read -r -a words <<<"$directive"
  local kind=${words[1]}
  local args=${directive#"== $kind"}
  args=${args# }
  local journal="session$step.journal"
  case $kind in
  run | stdin | exec)
    printf '%s' "$body" >"$WORK/$journal"
    local command
    case $kind in
    run) command="\"\$ZEQ_HOST\" $args $journal </dev/null" ;;
    stdin) command="\"\$ZEQ_HOST\" $args - <$journal" ;;
    exec) command="\"\$ZEQ_HOST\" $args </dev/null" ;;
    esac
    (cd "$WORK" && eval "$command") >"$WORK/out" 2>"$WORK/err"
    local status=$?
    cat "$WORK/out" >>"$transcript"
    show_stderr "$WORK/err"
    echo "exit: $status" >>"$transcript"
    ;;
  sh)
    (cd "$WORK" && bash -c "$body") >>"$transcript" 2>&1
    ;;
  host)
    local name=${words[2]}
    [ -n "${host_pid[$name]:-}" ] || start_host "$name" "${args#"$name"}"
    printf '%s' "$body" >&"${host_in[$name]}"
    sync_host "$name"
    ;;
  end)
    end_host "${words[2]}"
    ;;
  *)
    echo "golden: unknown directive: $directive" >>"$transcript"
    ;;
  esac
}

directive=""
body=""
while IFS= read -r line || [ -n "$line" ]; do
  if [[ $line == "== "* ]]; then
    run_step "$directive" "$body"
    directive=$line
    body=""
  elif [ -n "$directive" ]; then
    body+="$line"$'\n'
  fi
done <"$case_file"
run_step "$directive" "$body"
for name in "${!host_pid[@]}"; do
  end_host "$name"
done

# Paths as names, longest first, so that BIN and DATA (inside SRC) stay
# BIN and DATA.
[ -n "$DATA" ] && sed -i "s#$DATA#DATA#g" "$transcript"
sed -i -e "s#$WORK#WORK#g" -e "s#$BIN#BIN#g" -e "s#$SRC#SRC#g" "$transcript"

if [ "${ZEQ_GOLDEN_UPDATE:-}" = 1 ]; then
  cp "$transcript" "$expected"
  echo "updated $expected"
  exit 0
fi
if ! diff -u --label expected --label actual "$expected" "$transcript"; then
  echo "golden: $(basename "$case_file"): the transcript differs (ZEQ_GOLDEN_UPDATE=1 rewrites it)"
  exit 1
fi
