#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer configuration once and runs
# every test. Usage: bash tools/test.sh [ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=$(nproc)
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTYR_SANITIZE=ON -DTYR_TESTS=ON \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" >/dev/null
cmake --build build/asan -j "$jobs"
# Every fuzz target over its seeds and past reproducers (clang build).
bash fuzz/check.sh
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build/asan -j "$jobs" --output-on-failure --timeout 600 "$@"
