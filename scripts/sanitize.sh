#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test,
# those that need a display under Xvfb (leaks of the GL driver, the font libraries
# and D-Bus are theirs: tests/lsan.supp); then builds the fuzz targets with clang
# and runs each for a bounded time. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
root=$(pwd)
jobs=$(nproc)

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTU_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The GL driver is loaded by the GL library and unloaded before the leak check at exit, which then
# cannot name its frames (nor suppress them): preloading it keeps it loaded to the end. The
# sanitizer's own library goes first, as it must. The end-to-end helpers hand the preload to the
# program under test only, not to the X server or the tools around it.
preload="$(gcc -print-file-name=libasan.so)"
driver=$(find /usr/lib /usr/lib64 -name swrast_dri.so 2>/dev/null | head -n 1 || true)
[ -n "$driver" ] && preload="$preload $driver"
(cd build-asan && xvfb-run -a -s "-screen 0 1024x768x24 -noreset" env LD_PRELOAD="$preload" ctest --output-on-failure -j "$jobs")

fuzz_seconds=${FUZZ_SECONDS:-20}
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTU_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$jobs"
shopt -s nullglob
# Prints what a run did from libFuzzer's last lines: inputs run, coverage (edges) and the corpus
# (inputs/bytes) of the last status line.
fuzz_figures() {
  local runs last
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$2" | tail -n 1)
  last=$(grep -E ' cov: [0-9]+' "$2" | tail -n 1)
  echo "fuzz: $1 ran ${runs:-?} inputs, coverage $(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last") edges, corpus $(sed -n 's/.* corp: \([^ ]*\).*/\1/p' <<<"$last")"
}
for fuzzer in build-fuzz/tests/fuzz/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds="tests/fuzz/seeds/$name"
  [ -d "$seeds" ] || seeds=""
  regressions="tests/fuzz/regressions/$name"
  [ -d "$regressions" ] || regressions=""
  dict=""
  [ -f "tests/fuzz/$name.dict" ] && dict="-dict=tests/fuzz/$name.dict"
  echo "fuzz: $name for ${fuzz_seconds}s"
  # A crash, a leak, more than 2 GB or more than 10 s on one input fails the run; an input it
  # finds belongs under tests/fuzz/regressions/<target>/, which a normal test replays.
  "$fuzzer" -artifact_prefix="build-fuzz/$name-" -max_total_time="$fuzz_seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 $dict "$corpus" $seeds $regressions >"build-fuzz/$name.log" 2>&1 || {
    tail -n 60 "build-fuzz/$name.log"
    echo "fuzz: $name failed" >&2
    exit 1
  }
  fuzz_figures "$name" "build-fuzz/$name.log"
done
echo "sanitizer and fuzz runs passed"
