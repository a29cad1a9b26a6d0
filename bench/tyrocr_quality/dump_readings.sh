#!/usr/bin/env bash
# Writes what the engine reads of every page of both sets (tuning and
# evaluation) into OUT_DIR/<set>/NAME.tyr.txt, so that a change meant to
# leave every reading as it was can be checked with `diff -r` of two dumps.
# Usage: taskset -c 2-7 dump_readings.sh BUILD_DIR OUT_DIR [PAGE_DIR]
#   (a release build with -DTYR_BENCH=ON; the pages are set into PAGE_DIR,
#   default OUT_DIR/pages, when missing; PYTHON names the interpreter)
set -euo pipefail
export OMP_THREAD_LIMIT=1  # read when the Latin engine loads, before the program starts
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?build folder}
out=${2:?output folder}
pages=${3:-$out/pages}
for set in tuning evaluation; do
  mkdir -p "$pages/$set" "$out/$set"
  [ -f "$pages/$set/pages.txt" ] || "${PYTHON:-python3}" "$here/set_pages.py" "$pages/$set" "$set"
  "$build/bin/tyrocr_quality_bench" "$pages/$set" --no-peer --dump "$out/$set" >"$out/$set.cer"
done
