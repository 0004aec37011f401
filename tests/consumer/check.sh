#!/usr/bin/env bash
# Builds the program of tests/consumer in a temporary folder outside the tree and loads a model
# with it, in one of the two ways another project takes the libraries:
#   subdirectory  the source folder added with add_subdirectory (only the model library and what
#                 it links are built; no tests, benchmarks or tools are configured);
#   install       the built folder installed with cmake --install into a temporary prefix
#                 (headers under include/vantu, the program in bin) and found with
#                 find_package(vantu CONFIG).
# Usage: check.sh subdirectory|install SOURCE_DIR BUILD_DIR [CMAKE]. The temporary folder is
# removed.
set -euo pipefail
mode=$1
src=$2
build=$3
cmake=${4:-cmake}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() {
  echo "consumer ($mode): $*" >&2
  [ -f "$tmp/log" ] && cat "$tmp/log" >&2
  exit 1
}
run() { "$@" >>"$tmp/log" 2>&1 || fail "failed: $*"; }

mkdir "$tmp/project"
cp "$src/tests/consumer/CMakeLists.txt" "$src/tests/consumer/main.cpp" "$tmp/project/"
printf 'points\n1 -1 -1 -1\n2 1 1 1\n3 0 1 0\n' >"$tmp/part.mod"

case $mode in
  subdirectory)
    run "$cmake" -S "$tmp/project" -B "$tmp/build" -DCMAKE_BUILD_TYPE=Debug -DVANTU_SOURCE="$src"
    for folder in tests bench tools; do
      [ ! -e "$tmp/build/vantu/$folder" ] || fail "$folder configured in a subproject"
    done
    ;;
  install)
    run "$cmake" --install "$build" --prefix "$tmp/prefix"
    for file in include/vantu/model/model.h include/vantu/common/table.h bin/tessimo; do
      [ -f "$tmp/prefix/$file" ] || fail "$file not installed"
    done
    run "$cmake" -S "$tmp/project" -B "$tmp/build" -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_PREFIX_PATH="$tmp/prefix"
    ;;
  *)
    fail "unknown mode"
    ;;
esac

run "$cmake" --build "$tmp/build" --target loadmodel -j 4
out=$("$tmp/build/loadmodel" "$tmp/part.mod") || fail "loadmodel failed: $out"
[ "$out" = "points 3" ] || fail "loadmodel printed '$out', not 'points 3'"
echo "consumer ($mode): the model loaded"
