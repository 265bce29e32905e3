#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# A private PostgreSQL server for tests and trials, from Debian's packages:
#
#   private-postgres.sh start [--roles "ROLE..."] [--database NAME] [--env-file FILE]
#   private-postgres.sh stop (--env-file FILE | FOLDER)
#
# start makes a temporary folder (in $TMPDIR, else /tmp), runs initdb there
# (as the unprivileged user postgres, else nobody, when run as root), lets
# the server listen on 127.0.0.1 only, on a free port, with scram-sha-256 for
# every login, and makes each ROLE (default: zeq_alice zeq_bob) a login role
# with a random password and the right to create schemas in the database
# NAME (default: zeq). The passwords are kept in a PGPASSFILE of mode 0600 in
# that folder, never on a command line. Once the server accepts connections
# it prints what a client needs, as lines a shell can read:
#
#   ZEQ_PG_FOLDER=...   the folder, which stop takes
#   PGHOST=127.0.0.1
#   PGPORT=...
#   PGDATABASE=...
#   PGPASSFILE=...
#   ZEQ_PG_ADMIN=...    the server's superuser (its password is in PGPASSFILE too)
#   ZEQ_PG_ROLES=...
#
# and writes the same lines into FILE with --env-file. stop stops that
# server and removes its folder.
#
# For tests of a server that goes away, each on the server start made:
#
#   private-postgres.sh down  (--env-file FILE | FOLDER)   ends it at once, as a crash would
#   private-postgres.sh up    (--env-file FILE | FOLDER)   starts it again, same port and data
#   private-postgres.sh pause (--env-file FILE | FOLDER)   stops its processes (SIGSTOP)
#   private-postgres.sh resume (--env-file FILE | FOLDER)  lets them go on (SIGCONT)
set -euo pipefail

program=${0##*/}
fail() {
  echo "$program: $*" >&2
  exit 1
}

# Debian keeps the server's programs out of PATH, one folder per major
# version; the newest installed is taken.
server_bin() {
  local found
  # Versions sort as numbers: 9.6 before 15.
  found=$(for dir in /usr/lib/postgresql/*/bin; do
    [ -x "$dir/initdb" ] && [ -x "$dir/pg_ctl" ] && echo "$dir"
  done | sort -V | tail -n 1)
  [ -n "$found" ] || fail "no PostgreSQL server is installed (Debian package postgresql; scripts/install-deps.sh installs it)"
  echo "$found"
}

# A password of 32 hex digits: nothing in it needs quoting in SQL or in a
# password file.
password() {
  od -An -tx1 -N16 /dev/urandom | tr -d ' \n'
}

# The environment must not point the tools at another server.
unset PGHOST PGHOSTADDR PGPORT PGDATABASE PGUSER PGPASSWORD PGPASSFILE PGSERVICE \
  PGSERVICEFILE PGOPTIONS PGSSLMODE PGCONNECT_TIMEOUT

start() {
  local roles="zeq_alice zeq_bob" database=zeq env_file=""
  while [ $# -gt 0 ]; do
    case $1 in
    --roles) roles=${2:?}; shift 2 ;;
    --database) database=${2:?}; shift 2 ;;
    --env-file) env_file=${2:?}; shift 2 ;;
    *) fail "unknown argument '$1' (start [--roles \"ROLE...\"] [--database NAME] [--env-file FILE])" ;;
    esac
  done
  local name
  for name in $roles $database; do
    [[ $name =~ ^[a-z_][a-z0-9_]*$ ]] || fail "'$name' is not a plain lower-case SQL name"
  done
  local bin
  bin=$(server_bin)

  local folder
  folder=$(mktemp -d "${TMPDIR:-/tmp}/zeq-postgres.XXXXXXXX")
  touch "$folder/.zeq-private-postgres"
  # Until the server is up, a failure takes the folder with it.
  trap 'stop_folder "$folder" >/dev/null 2>&1 || true' EXIT

  # initdb and the server refuse to run as root.
  local run=()
  if [ "$(id -u)" -eq 0 ]; then
    local user=postgres
    getent passwd "$user" >/dev/null || user=nobody
    local group
    group=$(id -gn "$user")
    run=(setpriv --reuid="$user" --regid="$group" --clear-groups --)
    chmod 0711 "$folder"
    # A $TMPDIR inside root's own folders is closed to that user.
    if ! "${run[@]}" test -x "$folder"; then
      rm -rf "$folder"
      folder=$(mktemp -d /tmp/zeq-postgres.XXXXXXXX)
      touch "$folder/.zeq-private-postgres"
      chmod 0711 "$folder"
    fi
    mkdir -m 0700 "$folder/data"
    chown "$user:$group" "$folder/data"
  else
    mkdir -m 0700 "$folder/data"
  fi
  echo "${run[*]}" >"$folder/run-as"

  local admin=zeq_admin admin_password
  admin_password=$(password)
  # The superuser's password reaches initdb through a file it alone reads.
  local pwfile="$folder/data/.pw"
  (umask 077 && printf '%s\n' "$admin_password" >"$pwfile")
  [ "$(id -u)" -eq 0 ] && chown "$(stat -c %U:%G "$folder/data")" "$pwfile"
  "${run[@]}" "$bin/initdb" -D "$folder/data/cluster" -U "$admin" --pwfile="$pwfile" \
    --auth-host=scram-sha-256 --auth-local=scram-sha-256 --encoding=UTF8 --locale=C.UTF-8 \
    >"$folder/initdb.log" 2>&1 || {
    cat "$folder/initdb.log" >&2
    fail "initdb failed in $folder"
  }
  rm -f "$pwfile"

  # A port nobody listens on; another process may take it in between, so a
  # start that cannot bind tries another.
  local port="" attempt
  for attempt in $(seq 1 20); do
    port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
    if (: </dev/tcp/127.0.0.1/"$port") 2>/dev/null; then
      continue
    fi
    # No Unix socket: the server is reached on 127.0.0.1 only.
    if "${run[@]}" "$bin/pg_ctl" -D "$folder/data/cluster" -l "$folder/data/server.log" -w -t 60 \
      -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories= -c password_encryption=scram-sha-256" \
      start >/dev/null 2>&1; then
      break
    fi
    if ! grep -qiE 'could not (bind|create listen socket)|address already in use' \
      "$folder/data/server.log" 2>/dev/null; then
      cat "$folder/data/server.log" >&2 || true
      fail "the server did not start (log above)"
    fi
    port=""
  done
  [ -n "$port" ] || fail "found no free port for the server"
  echo "$port" >"$folder/port"
  # pg_ctl -w says the server started; what counts is that it answers.
  "$bin/pg_isready" -q -h 127.0.0.1 -p "$port" -t 30 ||
    fail "the server on port $port does not accept connections"

  local passfile="$folder/pgpass"
  (umask 077 && printf '127.0.0.1:%s:*:%s:%s\n' "$port" "$admin" "$admin_password" >"$passfile")
  local sql="CREATE DATABASE $database;"$'\n'
  for name in $roles; do
    local secret
    secret=$(password)
    printf '127.0.0.1:%s:*:%s:%s\n' "$port" "$name" "$secret" >>"$passfile"
    sql+="CREATE ROLE $name LOGIN PASSWORD '$secret';"$'\n'
    sql+="GRANT CONNECT, CREATE ON DATABASE $database TO $name;"$'\n'
  done
  chmod 0600 "$passfile"
  # The SQL goes through standard input, so that no password is in an
  # argument another user could read.
  PGPASSFILE=$passfile "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port" -U "$admin" \
    -d postgres >/dev/null <<<"$sql" || fail "could not make the roles"

  local info
  info=$(
    cat <<INFO
ZEQ_PG_FOLDER=$folder
PGHOST=127.0.0.1
PGPORT=$port
PGDATABASE=$database
PGPASSFILE=$passfile
ZEQ_PG_ADMIN=$admin
ZEQ_PG_ROLES="$roles"
INFO
  )
  if [ -n "$env_file" ]; then
    (umask 077 && printf '%s\n' "$info" >"$env_file.tmp") && mv "$env_file.tmp" "$env_file"
  fi
  trap - EXIT
  printf '%s\n' "$info"
}

stop_folder() {
  local folder=$1
  [ -e "$folder/.zeq-private-postgres" ] || fail "$folder is not a folder this script made"
  local bin run=()
  bin=$(server_bin)
  read -r -a run <"$folder/run-as" || true
  if [ -e "$folder/data/cluster/postmaster.pid" ]; then
    # A server stopped with SIGSTOP (as tests do) would never shut down.
    local pid
    pid=$(head -n 1 "$folder/data/cluster/postmaster.pid")
    signal_folder "$folder" CONT
    "${run[@]}" "$bin/pg_ctl" -D "$folder/data/cluster" -m immediate -w -t 60 stop >/dev/null 2>&1 || true
  fi
  rm -rf "$folder"
}

# The server's processes: the postmaster and its children.
server_pids() {
  local folder=$1 pid
  [ -e "$folder/data/cluster/postmaster.pid" ] || return 0
  pid=$(head -n 1 "$folder/data/cluster/postmaster.pid")
  echo "$pid"
  pgrep -P "$pid" || true
}

signal_folder() {
  local folder=$1 signal=$2 pid
  [ -e "$folder/.zeq-private-postgres" ] || fail "$folder is not a folder this script made"
  for pid in $(server_pids "$folder"); do
    kill "-$signal" "$pid" 2>/dev/null || true
  done
}

down_folder() {
  local folder=$1 bin run=()
  signal_folder "$folder" CONT
  bin=$(server_bin)
  read -r -a run <"$folder/run-as" || true
  "${run[@]}" "$bin/pg_ctl" -D "$folder/data/cluster" -m immediate -w -t 60 stop >/dev/null 2>&1 ||
    fail "the server in $folder did not stop"
}

up_folder() {
  local folder=$1 bin run=() port
  [ -e "$folder/.zeq-private-postgres" ] || fail "$folder is not a folder this script made"
  bin=$(server_bin)
  read -r -a run <"$folder/run-as" || true
  port=$(cat "$folder/port")
  "${run[@]}" "$bin/pg_ctl" -D "$folder/data/cluster" -l "$folder/data/server.log" -w -t 60 \
    -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories= -c password_encryption=scram-sha-256" \
    start >/dev/null 2>&1 || fail "the server in $folder did not start again on port $port"
  "$bin/pg_isready" -q -h 127.0.0.1 -p "$port" -t 30 ||
    fail "the server on port $port does not accept connections"
}

# The folder an --env-file FILE or a FOLDER argument names.
folder_of() {
  case ${1:-} in
  --env-file)
    [ -e "${2:?}" ] || fail "$2 does not exist: no server"
    sed -n 's/^ZEQ_PG_FOLDER=//p' "$2"
    ;;
  "") fail "$command takes --env-file FILE or the folder start printed" ;;
  *) echo "$1" ;;
  esac
}

stop() {
  local folder=""
  case ${1:-} in
  --env-file)
    local file=${2:?}
    [ -e "$file" ] || fail "$file does not exist: no server to stop"
    folder=$(sed -n 's/^ZEQ_PG_FOLDER=//p' "$file")
    stop_folder "$folder"
    rm -f "$file"
    ;;
  "") fail "stop takes --env-file FILE or the folder start printed" ;;
  *) stop_folder "$1" ;;
  esac
}

case ${1:-} in
start) shift; start "$@" ;;
stop) shift; stop "$@" ;;
down | up | pause | resume)
  command=$1
  shift
  folder=$(folder_of "$@") || exit 1
  case $command in
  down) down_folder "$folder" ;;
  up) up_folder "$folder" ;;
  pause) signal_folder "$folder" STOP ;;
  resume) signal_folder "$folder" CONT ;;
  esac
  ;;
*) fail "usage: $program start [--roles \"ROLE...\"] [--database NAME] [--env-file FILE] | stop|down|up|pause|resume (--env-file FILE | FOLDER)" ;;
esac
