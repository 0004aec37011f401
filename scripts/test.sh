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

# The tests run with a temporary folder of their own, which must be empty again at the end: every
# test removes what it made. (Other programs on the machine may use the usual one meanwhile.)
TMPDIR=$(mktemp -d "${TMPDIR:-/tmp}/vantu-suite-XXXXXX")
export TMPDIR
# The X server is started with -noreset: one that resets when its last client leaves drops a test
# that connects meanwhile, which the tests running side by side do all the time.
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" ctest --output-on-failure -j "$jobs"

# Each test above runs in a process of its own. Every in-process binary runs once more as a whole,
# in shuffled order and twice over: first those that need no display, then those that do, under
# one X server.
# The end-to-end binaries start a program of their own per test and are not listed.
bash ../scripts/whole.sh tests/nongl_binaries.txt
echo "test: every non-GL binary passed whole, shuffled and repeated"
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash ../scripts/whole.sh tests/gl_binaries.txt
echo "test: every GL binary passed whole, shuffled and repeated"

left=$(find "$TMPDIR" -mindepth 1 -maxdepth 1 | wc -l)
if [ "$left" -ne 0 ]; then
  find "$TMPDIR" -mindepth 1 -maxdepth 1 | head -n 20
  echo "test: the tests left $left entries in their temporary folder $TMPDIR" >&2
  exit 1
fi
rmdir "$TMPDIR"
echo "test: the temporary folder was left as it was found"
