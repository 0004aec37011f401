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

# Each test above runs in a process of its own. Every binary that needs no display runs once more
# as a whole, in shuffled order, so state one test leaves in a module fails the test after it.
while read -r binary; do
  [ -n "$binary" ] || continue
  log="$binary.whole.log"
  if ! "$binary" --gtest_shuffle </dev/null >"$log" 2>&1; then
    grep -E '^\[  FAILED|Failure|seed of' "$log" | head -n 40
    echo "test: $(basename "$binary") failed when run whole and shuffled (full output: $log)" >&2
    exit 1
  fi
done <tests/nongl_binaries.txt
echo "test: every non-GL binary passed whole and shuffled"

# The in-process binaries that need a display, the same way, all under one X server: a test that
# leaves the application, toolkit, scene or sound state changed fails the test after it.
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  while read -r binary; do
    [ -n "$binary" ] || continue
    log="$binary.whole.log"
    if ! "$binary" --gtest_shuffle </dev/null >"$log" 2>&1; then
      grep -E "^\[  FAILED|Failure|seed of" "$log" | head -n 40
      echo "test: $(basename "$binary") failed when run whole and shuffled (full output: $log)" >&2
      exit 1
    fi
  done <tests/gl_binaries.txt
'
echo "test: every GL binary passed whole and shuffled"
