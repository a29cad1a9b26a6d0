#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and runs the
# main job as far as the system goes.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTYR_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
out=${DEMO_OUT:-$PWD/demo-out}
mkdir -p "$out"
if [ -x build/release/bin/lumidesk-demo ]; then
  build/release/bin/lumidesk-demo "$out"
else
  echo "The suite's libraries are built in build/release/lib:"
  ls build/release/lib
fi
