#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
# GUI tests get a virtual display with Mesa's software renderer.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
./scripts/build.sh
export LIBGL_ALWAYS_SOFTWARE=1
cd build
exec xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@"
