#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs the whole test suite under Xvfb.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs"
cd build
xvfb-run -a -s "-screen 0 1024x768x24" ctest --output-on-failure -j "$jobs"
