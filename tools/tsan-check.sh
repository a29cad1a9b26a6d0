#!/usr/bin/env bash
# Builds with ThreadSanitizer (clang) in build/tsan and runs the tests whose
# code runs on several threads at once: two engines, each on a thread of
# its own; two threads walking a PDF file's pages, each with a receiver of
# its own; the settings lock and the program's start-wait state; the scan
# engine's control, read and image threads with the simulated scanner; the
# job runner over them; the progress window's and main window's logic; the
# calibration procedure. A data race fails them.
# Usage: bash tools/tsan-check.sh [--if-built]
#   --if-built  do nothing (exit 77, "skipped") unless build/tsan was
#               configured before; the normal build's ctest runs it so.
# TSAN_JOBS sets the parallel build jobs (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/tsan
if [[ "${1:-}" == "--if-built" && ! -f $build/CMakeCache.txt ]]; then
  echo "no ThreadSanitizer build in $build: run tools/tsan-check.sh to make one"
  exit 77
fi
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
      -DTYR_TSAN=ON -DTYR_TESTS=ON -DTYR_BENCH=OFF -DTYR_MODULES="tyrocr;wjimage;pagerast;zqdocument;zqaplrgn;writers/ooxml;writers/docx;writers/xlsx;writers/pptx;writers/pdf;zqcnvfn;rk5assistant;calibration" >/dev/null
# Each program with the filter of the tests it runs.
runs=(
  "tyrocr_dic_tests TwoEngines.*"
  "pagerast_tests PageByPageTest.TwoThreads*"
  "platform_tests *"
  "rk5app_tests *"
  "rk5scan_tests *"
  "rk5job_tests *"
  "rk5ui_tests *"
  "rk5calib_tests *"
)
targets=()
for run in "${runs[@]}"; do targets+=("${run%% *}"); done
# The job tests load the engine and the conversion driver of this build,
# the page walk the rasteriser.
targets+=(tyrocr zqcnvfn zqpdf pagerast)
cmake --build $build -j "${TSAN_JOBS:-4}" --target "${targets[@]}"
# The suppressions name only what runs outside the suite's code (see the file).
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 suppressions=$PWD/tools/tsan.supp ${TSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen OMP_THREAD_LIMIT=1
failed=0
for run in "${runs[@]}"; do
  program=${run%% *}
  filter=${run#* }
  echo "== $program ($filter)"
  # setarch -R: ThreadSanitizer needs the usual address-space layout.
  if ! setarch "$(uname -m)" -R $build/bin/"$program" --gtest_filter="$filter" --gtest_brief=1; then
    echo "== $program FAILED"
    failed=1
  fi
done
exit $failed
