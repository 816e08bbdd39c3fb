#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests and benchmarks.
#
#   scripts/pg-test-cluster.sh start DIR   creates DIR, starts the cluster in it and writes
#                                          the maintenance connection (libpq text) to
#                                          DIR/conninfo
#   scripts/pg-test-cluster.sh stop DIR    stops it and removes DIR
#
# The cluster listens on a Unix socket in DIR only (no TCP), trusts every local
# connection and does not sync to disk: it holds nothing worth keeping. initdb refuses
# to run as root, so under root the cluster belongs to the system user "postgres" (made
# by the Debian package); another user runs it as himself.
set -euo pipefail

usage() {
  echo "usage: $0 start DIR | stop DIR" >&2
  exit 2
}
[ $# -eq 2 ] || usage
action=$1
dir=$2

find_bindir() {
  if [ -n "${PG_BINDIR:-}" ] && [ -x "$PG_BINDIR/pg_ctl" ]; then
    echo "$PG_BINDIR"
    return
  fi
  local d
  for d in /usr/lib/postgresql/15/bin $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -rV); do
    if [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ]; then
      echo "$d"
      return
    fi
  done
  if command -v pg_config >/dev/null; then
    d=$(pg_config --bindir)
    if [ -x "$d/initdb" ]; then
      echo "$d"
      return
    fi
  fi
  if command -v initdb >/dev/null && command -v pg_ctl >/dev/null; then
    dirname "$(command -v initdb)"
    return
  fi
  echo "PostgreSQL server programs (initdb, pg_ctl) not found; install postgresql-15" >&2
  exit 1
}

# Runs a server program as the cluster's owner.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u "$owner" -- "$@"
  else
    "$@"
  fi
}

owner=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  owner=${PG_TEST_OWNER:-postgres}
  if ! id "$owner" >/dev/null 2>&1; then
    echo "running as root, but there is no user '$owner' to own the cluster" >&2
    exit 1
  fi
fi

# A port number no other cluster's socket uses (the number only names the socket file,
# since nothing listens on TCP, but a clash in the same folder or in /tmp would still
# confuse libpq's defaults).
free_port() {
  local p
  for _ in $(seq 1 200); do
    p=$((20000 + RANDOM % 40000))
    if [ ! -e "/tmp/.s.PGSQL.$p" ] && [ ! -e "/var/run/postgresql/.s.PGSQL.$p" ] &&
      ! (ss -ltn 2>/dev/null | grep -q ":$p "); then
      echo "$p"
      return
    fi
  done
  echo 54329
}

start() {
  local bindir port data
  bindir=$(find_bindir)
  if [ -e "$dir/conninfo" ]; then
    echo "a test cluster is already in $dir; stop it first" >&2
    exit 1
  fi
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  data="$dir/data"
  if [ "$(id -u)" -eq 0 ]; then
    chown "$owner" "$dir"
    chmod 755 "$dir"
  fi
  # The owner must be able to reach DIR through its parents (a build tree under /root is
  # closed to others), and a socket's path may not be longer than about 100 characters:
  # otherwise the cluster lives in a folder in /tmp that DIR/real names.
  if [ ${#dir} -gt 80 ] || { [ "$(id -u)" -eq 0 ] && ! runuser -u "$owner" -- test -w "$dir"; }; then
    local real
    real=$(mktemp -d /tmp/zelmo-pg.XXXXXX)
    [ "$(id -u)" -ne 0 ] || chown "$owner" "$real"
    chmod 711 "$real"
    echo "$real" >"$dir/real"
    data="$real/data"
    sockdir=$real
  fi
  sockdir=${sockdir:-$dir}
  as_owner "$bindir/initdb" -D "$data" -A trust -U postgres -E UTF8 --locale=C.UTF-8 \
    --no-sync >"$dir/initdb.log" 2>&1 || {
    cat "$dir/initdb.log" >&2
    exit 1
  }
  port=$(free_port)
  cat >>"$data/postgresql.conf" <<EOF
# throwaway test cluster
listen_addresses = ''
port = $port
unix_socket_directories = '$sockdir'
unix_socket_permissions = 0777
fsync = off
synchronous_commit = off
full_page_writes = off
max_connections = 200
shared_buffers = 128MB
logging_collector = off
EOF
  if ! as_owner "$bindir/pg_ctl" -D "$data" -w -t 60 -l "$data/server.log" start >/dev/null; then
    cat "$data/server.log" >&2 || true
    exit 1
  fi
  echo "host=$sockdir port=$port user=postgres dbname=postgres" >"$dir/conninfo"
  chmod 644 "$dir/conninfo"
  cat "$dir/conninfo"
}

stop() {
  local bindir data
  if [ ! -d "$dir" ]; then
    return 0
  fi
  bindir=$(find_bindir)
  data="$dir/data"
  if [ -f "$dir/real" ]; then
    data="$(cat "$dir/real")/data"
  fi
  if [ -f "$data/postmaster.pid" ]; then
    as_owner "$bindir/pg_ctl" -D "$data" -w -t 60 -m immediate stop >/dev/null 2>&1 || true
  fi
  if [ -f "$dir/real" ]; then
    rm -rf "$(cat "$dir/real")"
  fi
  rm -rf "$dir"
}

case "$action" in
start) start ;;
stop) stop ;;
*) usage ;;
esac
