#!/usr/bin/env bash
# Installs what is missing, builds the program, and starts the controller.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
# A new build folder leaves the tests and benchmarks out: their tools are
# ./test.sh's. An existing one is used as it is configured.
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DDZ_TESTS=OFF -DDZ_BENCH=OFF
fi
# The program with what it reads from the build tree: catalogs, view models.
cmake --build build -j "$(nproc)" --target dodizor2 catalogs scene_models
exec ./build/bin/dodizor2 "$@"
