#!/usr/bin/env bash
# Sets up, builds and runs the program on the sample kit.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
echo "The kit application is not built yet: the program and its sample kit come with it." >&2
exit 1
