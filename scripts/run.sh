#!/usr/bin/env bash
# Sets up and starts Hollowmere on the embedded default database in the data
# folder (--data DIR, else HLM_DATA, else ~/.local/share/Hollowmere).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
./build/app/Update/Update "$@"
exec ./build/app/HLM/HLM "$@"
