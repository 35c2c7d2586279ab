#!/usr/bin/env bash
# Sets up and starts Hollowmere on the embedded default database in the data
# folder (--data DIR, else HLM_DATA, else ~/.local/share/Hollowmere).
# Update runs on the console (nothing to click) and makes or upgrades the
# database; HLM starts once it has finished without a fault.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
./build/app/Update/Update --console "$@"
exec ./build/app/HLM/HLM "$@"
