#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build/fuzz (the suite's
# libraries instrumented with AddressSanitizer, UBSan and coverage).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
      -DTYR_FUZZ=ON -DTYR_TESTS=OFF -DTYR_BENCH=OFF >/dev/null
targets=$(sed -n 's/^ *tyr_add_fuzzer(\([A-Za-z0-9_]*\).*/fuzz_\1/p' fuzz/*/CMakeLists.txt)
# shellcheck disable=SC2086
cmake --build build/fuzz -j "${FUZZ_JOBS:-$(nproc)}" --target $targets
