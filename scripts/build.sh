#!/usr/bin/env bash
# Configures and builds everything into ./build (Ninja, ccache when present).
# HLM_JOBS limits the parallel jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
# The objects keep their debug information; the linked programs and tests do
# not, or some two hundred statically linked tests fill gigabytes of disk.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXE_LINKER_FLAGS=-Wl,--strip-debug >/dev/null
cmake --build build --parallel "${HLM_JOBS:-$(nproc)}"
