#!/usr/bin/env bash
# Builds the Debian package of the program and prints its path as the last
# line: <build folder>/dodizor2_<version>_<architecture>.deb. The build
# folder is $BUILD_DIR (default build-package/, configured without tests and
# benchmarks; arguments go to cmake there); an existing one is used as it is.
# Install the package with: sudo apt install ./<path>
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build-package}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DDZ_TESTS=OFF -DDZ_BENCH=OFF "$@"
fi
cmake --build "$BUILD_DIR" -j "$(nproc)"
rm -f "$BUILD_DIR"/dodizor2_*.deb
(cd "$BUILD_DIR" && cpack -G DEB > cpack.log) || {
  cat "$BUILD_DIR/cpack.log" >&2
  exit 1
}
ls "$(pwd)/$BUILD_DIR"/dodizor2_*.deb
