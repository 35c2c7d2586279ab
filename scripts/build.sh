#!/usr/bin/env bash
# Configures and builds everything into ./build (Ninja, ccache when present).
# HLM_JOBS limits the parallel jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "${HLM_JOBS:-$(nproc)}"
