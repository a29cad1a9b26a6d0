#!/usr/bin/env bash
# A real fuzzing run: fuzz/run.sh TARGET SECONDS [libFuzzer options...]
# The target is built in build/fuzz-coverage, the sanitizer build with the
# coverage instrumentation that fuzzing needs (build/asan, which the tests
# use, has none). New inputs go to build/fuzz/found/TARGET (the committed
# corpus is only read); crashes are written as build/fuzz/found/crash-*
# files. Move a reproducer into fuzz/corpus/TARGET/ once its fault is fixed.
# fuzz/dict/TARGET.dict, when there is one, is the run's dictionary.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 2 ] || { echo "usage: fuzz/run.sh TARGET SECONDS [options]"; exit 2; }
target=$1; seconds=$2; shift 2
ASAN_BUILD_DIR=build/fuzz-coverage FUZZ_COVERAGE=1 BUILD_JOBS=${FUZZ_JOBS:-${BUILD_JOBS:-$(nproc)}} \
  bash tools/asan-build.sh "fuzz_$target"
mkdir -p "build/fuzz/found/$target"
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A dictionary of the format's markers and values, when the target has one.
dict=()
[ -f "fuzz/dict/$target.dict" ] && dict=(-dict="fuzz/dict/$target.dict")
exec "build/fuzz-coverage/bin/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
     -artifact_prefix=build/fuzz/found/ "${dict[@]}" "$@" "build/fuzz/found/$target" "fuzz/corpus/$target"
