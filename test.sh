#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
# GUI tests get a virtual display with Mesa's software renderer.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
./scripts/build.sh
# The fuzz targets build whenever clang is there, so they cannot rot; FUZZ=1 also runs each for 60 s.
if command -v clang++ >/dev/null; then
  FUZZ_SECONDS=$([ "${FUZZ:-}" = 1 ] && echo 60 || true) ./fuzz/build.sh
else
  echo "clang++ not found: fuzz targets not built"
fi
export LIBGL_ALWAYS_SOFTWARE=1
cd build
exec xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@"
