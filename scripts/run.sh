#!/usr/bin/env bash
# Sets up, builds (the build also generates the sample kit into build/kit) and starts the program
# from the folder that holds drummock/, ui/, ui64/ and audio/. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target tessimo kit
cd build/kit
exec ../app/tessimo "$@"
