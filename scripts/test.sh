#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite, the database tests on SQLite
# and on PostgreSQL. PostgreSQL is required: a throw-away server is started on
# loopback and stopped afterwards, or the server already named by
# HLM_TEST_PG_HOST (HLM_TEST_PG_PORT, HLM_TEST_PG_USER) is used. Extra arguments
# go to ctest (e.g. -R tst_dataset).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/install-deps.sh
scripts/build.sh

export HLM_TEST_PG_REQUIRED=1
# The document conversion tests need LibreOffice, which install-deps.sh installs.
export HLM_TEST_OFFICE_REQUIRED=1
if [ -z "${HLM_TEST_PG_HOST:-}" ]; then
  pgdir=$(mktemp -d /tmp/hlm-pg.XXXXXX)
  # A port nobody holds now: several test runs may share the machine.
  port=${HLM_TEST_PG_PORT_CHOICE:-$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')}
  cleanup() { "$root/scripts/pg-test-server.sh" stop "$pgdir" || true; rm -rf "$pgdir"; }
  trap cleanup EXIT
  env_lines=$("$root/scripts/pg-test-server.sh" start "$pgdir" "$port")
  eval "$env_lines"
fi
# Stop early with the reason when the server cannot be reached; the tests
# themselves would each fail with it too.
"$root/scripts/pg-test-server.sh" check "$HLM_TEST_PG_HOST" "${HLM_TEST_PG_PORT:-5432}" "${HLM_TEST_PG_USER:-postgres}"

cd build
ctest --output-on-failure --parallel "${HLM_JOBS:-$(nproc)}" --timeout 600 "$@"
