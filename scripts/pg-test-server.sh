#!/usr/bin/env bash
# Starts or stops a throw-away PostgreSQL 15 server on loopback for the tests.
#   scripts/pg-test-server.sh start DIR PORT   prints the environment for the tests
#   scripts/pg-test-server.sh stop DIR
#   scripts/pg-test-server.sh check HOST PORT [USER]   fails, saying why, when unreachable
set -euo pipefail
cmd=${1:?start or stop}
dir=${2:?folder}
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -n "$bindir" ] || { echo "PostgreSQL server binaries not found" >&2; exit 1; }

as_owner() {
  # The server refuses to run as root; run it as the postgres account then.
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "$cmd" in
start)
  port=${3:-55432}
  mkdir -p "$dir"
  [ "$(id -u)" = 0 ] && chown postgres:postgres "$dir"
  chmod 700 "$dir"
  if [ ! -f "$dir/PG_VERSION" ]; then
    as_owner "$bindir/initdb" -D "$dir" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >/dev/null
  fi
  if ! as_owner "$bindir/pg_ctl" -D "$dir" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c max_connections=300 -c fsync=off -c synchronous_commit=off -c full_page_writes=off" start >/dev/null; then
    echo "The PostgreSQL test server did not start on 127.0.0.1:$port. Its log:" >&2
    tail -n 20 "$dir/server.log" >&2 || true
    exit 1
  fi
  echo "export HLM_TEST_PG_HOST=127.0.0.1 HLM_TEST_PG_PORT=$port HLM_TEST_PG_USER=postgres"
  ;;
check)
  host=${2:?host}
  port=${3:?port}
  user=${4:-postgres}
  if ! out=$("$bindir/pg_isready" -h "$host" -p "$port" -U "$user" -d postgres -t 10 2>&1); then
    echo "The PostgreSQL test server at $host:$port cannot be reached ($out); the PostgreSQL tests need it." >&2
    exit 1
  fi
  ;;
stop)
  [ -f "$dir/postmaster.pid" ] && as_owner "$bindir/pg_ctl" -D "$dir" -m fast -w stop >/dev/null || true
  ;;
*) echo "usage: $0 start DIR [PORT] | stop DIR | check HOST PORT [USER]" >&2; exit 2 ;;
esac
