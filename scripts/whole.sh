#!/usr/bin/env bash
# Runs every test binary the list file names (one path a line) as a whole, in shuffled order and
# twice over, so state one test leaves in a module (or in itself) fails the test after it.
# Exits non-zero at the first failure, with its failures and the shuffle's seed.
set -euo pipefail
while read -r binary; do
  [ -n "$binary" ] || continue
  log="$binary.whole.log"
  if ! "$binary" --gtest_shuffle --gtest_repeat=2 </dev/null >"$log" 2>&1; then
    grep -E '^\[  FAILED|Failure|seed of' "$log" | head -n 40
    echo "test: $(basename "$binary") failed when run whole, shuffled and repeated (full output: $log)" >&2
    exit 1
  fi
done <"$1"
