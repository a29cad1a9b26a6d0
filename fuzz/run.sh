#!/usr/bin/env bash
# A real fuzzing run: fuzz/run.sh TARGET SECONDS [libFuzzer options...]
# New inputs go to build/fuzz/found/TARGET (the committed corpus is only
# read); crashes are written as build/fuzz/found/crash-* files. Move a
# reproducer into fuzz/corpus/TARGET/ once its fault is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 2 ] || { echo "usage: fuzz/run.sh TARGET SECONDS [options]"; exit 2; }
target=$1; seconds=$2; shift 2
bash fuzz/build.sh
mkdir -p "build/fuzz/found/$target"
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
exec "build/asan/bin/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
     -artifact_prefix=build/fuzz/found/ "$@" "build/fuzz/found/$target" "fuzz/corpus/$target"
