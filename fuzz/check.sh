#!/usr/bin/env bash
# Builds every fuzz target and runs it once over each file of its corpus
# (seeds and past reproducers); no mutation. Fails when any input fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash fuzz/build.sh
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p build/fuzz
failed=0
for name in $(sed -n 's/^ *tyr_add_fuzzer(\([A-Za-z0-9_]*\).*/\1/p' fuzz/*/CMakeLists.txt); do
  bin=build/asan/bin/fuzz_$name
  corpus=fuzz/corpus/$name
  if [ ! -d "$corpus" ] || [ -z "$(ls -A "$corpus")" ]; then
    echo "fuzz $name: no corpus"; failed=1; continue
  fi
  count=$(find "$corpus" -type f | wc -l)
  if find "$corpus" -type f -print0 | xargs -0 "$bin" -rss_limit_mb=2048 >"build/fuzz/$name.log" 2>&1; then
    echo "fuzz $name: $count inputs ok"
  else
    echo "fuzz $name: FAILED (see build/fuzz/$name.log)"; tail -30 "build/fuzz/$name.log"; failed=1
  fi
done
exit $failed
