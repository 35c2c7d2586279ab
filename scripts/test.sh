#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite. A throw-away PostgreSQL server
# is started on loopback for the database tests and stopped afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/install-deps.sh
scripts/build.sh

pgdir=$(mktemp -d /tmp/hlm-pg.XXXXXX)
port=${HLM_TEST_PG_PORT_CHOICE:-$((40000 + RANDOM % 20000))}
cleanup() { "$root/scripts/pg-test-server.sh" stop "$pgdir" || true; rm -rf "$pgdir"; }
trap cleanup EXIT
eval "$("$root/scripts/pg-test-server.sh" start "$pgdir" "$port")"

cd build
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
