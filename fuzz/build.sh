#!/usr/bin/env bash
# Builds the libFuzzer targets in the sanitizer build (build/asan, see
# tools/asan-build.sh), which the test programs share.
set -euo pipefail
cd "$(dirname "$0")/.."
targets=$(sed -n 's/^ *tyr_add_fuzzer(\([A-Za-z0-9_]*\).*/fuzz_\1/p' fuzz/*/CMakeLists.txt)
# shellcheck disable=SC2086
BUILD_JOBS=${FUZZ_JOBS:-${BUILD_JOBS:-$(nproc)}} bash tools/asan-build.sh $targets
