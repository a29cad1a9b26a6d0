#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer configuration once and runs
# every test. Usage: bash tools/test.sh [ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=$(nproc)
# One clang build with the sanitizers serves the tests and the fuzz targets.
bash tools/asan-build.sh
# Every fuzz target over its seeds and past reproducers.
bash fuzz/check.sh
# (intercept_tls_get_addr=0: the leak checker's record of dynamic
# thread-local blocks can take a glibc block for an old-style one by its
# address alone and then scan a range that is no memory, which kills the
# check at exit; it still scans stacks, static thread-local storage and the
# heap)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:allocator_may_return_null=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1
export QT_QPA_PLATFORM=offscreen
# The tests already fill every core; the OpenMP workers of Tesseract would
# only wait for each other (a third more CPU, far more on a busy machine).
export OMP_THREAD_LIMIT=1
# ImageMagick clears a 128 MB table for every picture it makes bi-level; on
# transparent huge pages that costs a tenth of the time (same pictures).
export GLIBC_TUNABLES=glibc.malloc.hugetlb=1
# A build without a record of the tests' times would run them in the order
# they are declared, the long ones too, and end with a long test alone on
# its core: the record of the slow ones (tools/test-costs.txt) starts them
# first. ctest keeps the record up to date afterwards.
costs=build/asan/Testing/Temporary/CTestCostData.txt
if [ ! -f "$costs" ]; then
  mkdir -p "$(dirname "$costs")"
  cp tools/test-costs.txt "$costs"
fi
# Many tests spend much of their time waiting (child programs, X servers):
# two tests a core keep the cores busy.
ctest --test-dir build/asan -j "$((2 * jobs))" --output-on-failure --timeout 600 "$@"
