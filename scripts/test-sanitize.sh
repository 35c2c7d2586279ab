#!/usr/bin/env bash
# Builds the tree with the address and undefined-behaviour sanitizers into
# ./build-asan and runs the tests that need no PostgreSQL server there: the
# SQLite runs of the database tests and every other test. A finding of either
# sanitizer fails its test. Leaks fail a test too, but for the few of Qt's own
# listed in scripts/lsan.supp. Extra arguments go to ctest (e.g. -R tst_dataset).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/install-deps.sh
# Line tables are enough for the sanitizers' stack traces and keep the tree small.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHLM_SANITIZE=ON -DHLM_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
cmake --build build-asan --parallel "${HLM_JOBS:-$(nproc)}"

export HLM_TEST_OFFICE_REQUIRED=1
# This run starts no PostgreSQL server and asks for none, CI or not: a test
# that would also compare with PostgreSQL skips that part here; scripts/test.sh
# runs it with the server.
export HLM_TEST_PG_REQUIRED=0
unset HLM_TEST_PG_HOST
export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd build-asan
ctest --output-on-failure --parallel "${HLM_JOBS:-$(nproc)}" --timeout 1200 -E '_postgresql$' "$@"
