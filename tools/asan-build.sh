#!/usr/bin/env bash
# Configures and builds the one sanitizer build in build/asan: clang with
# AddressSanitizer and UBSan, whose objects serve both the test programs and
# the fuzz_* targets (which replay their corpora).
# Usage: bash tools/asan-build.sh [targets...] (none: everything)
# BUILD_JOBS sets the parallel jobs (default: the number of cores).
# The fuzz targets here replay their corpora; for real fuzzing, fuzz/run.sh
# makes build/fuzz-coverage with coverage (ASAN_BUILD_DIR and FUZZ_COVERAGE=1).
set -euo pipefail
cd "$(dirname "$0")/.."
# The compiler cache: paths below the clone are hashed relative to it, the
# build folder is left out of debug-info hashes, and precompiled headers
# are cached too, so that a clone in any folder reuses earlier objects.
export CCACHE_BASEDIR=$PWD
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
dir=${ASAN_BUILD_DIR:-build/asan}
coverage=$([ "${FUZZ_COVERAGE:-0}" = 1 ] && echo ON || echo OFF)
# A folder configured by an older script with another compiler starts over.
if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$dir/CMakeCache.txt"; then
  rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
fi
# Line tables are all the sanitizers' reports need from the debug info.
flags="-O1 -gline-tables-only"
# Windows, dialogs, settings and the Office writers run no heavy work in
# the tests: compiled unoptimised, they build faster. (The device library's
# image functions and the calibration's per-pixel statistics do heavy work
# in the tests: they stay optimised.)
light="rk5assistant/app;rk5assistant/controls;rk5assistant/dialogs;rk5assistant/settings;rk5assistant/settingsdlg"
light="$light;rk5assistant/jobpanel;rk5assistant/ui;rk5assistant/job;rk5assistant/ocr"
light="$light;writers/ooxml;writers/docx;writers/xlsx;writers/pptx"
# LLVM's linker links the sanitizer programs in less than half the time.
link="-fuse-ld=lld"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" \
      -DCMAKE_EXE_LINKER_FLAGS="$link" -DCMAKE_SHARED_LINKER_FLAGS="$link" -DCMAKE_MODULE_LINKER_FLAGS="$link" \
      -DTYR_UNOPTIMISED_DIRS="$light" -DTYR_FUZZ=ON -DTYR_FUZZ_COVERAGE=$coverage -DTYR_LIB_PCH=ON -DTYR_TESTS=ON -DTYR_BENCH=OFF >/dev/null
cmake --build "$dir" -j "${BUILD_JOBS:-$(nproc)}" ${1:+--target "$@"}
