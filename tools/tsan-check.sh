#!/usr/bin/env bash
# Builds the engine and its two-engine test with ThreadSanitizer (clang) in
# build/tsan and runs the test: a data race between two engines, each on a
# thread of its own, fails it.
# Usage: bash tools/tsan-check.sh [--if-built]
#   --if-built  do nothing (exit 77, "skipped") unless build/tsan was
#               configured before; the normal build's ctest runs it so.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/tsan
if [[ "${1:-}" == "--if-built" && ! -f $build/CMakeCache.txt ]]; then
  echo "no ThreadSanitizer build in $build: run tools/tsan-check.sh to make one"
  exit 77
fi
cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
      -DTYR_TSAN=ON -DTYR_TESTS=ON -DTYR_BENCH=OFF -DTYR_MODULES=tyrocr >/dev/null
cmake --build $build -j "${TSAN_JOBS:-4}" --target tyrocr_dic_tests
# setarch -R: ThreadSanitizer needs the usual address-space layout.
TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
  setarch "$(uname -m)" -R $build/bin/tyrocr_dic_tests --gtest_filter='TwoEngines.*'
