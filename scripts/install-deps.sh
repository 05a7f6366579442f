#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing: what building and running
# the program need (./run.sh, scripts/package.sh), and with --tests also what
# the tests, benchmarks and fuzz targets add (./test.sh). --reference adds the
# interpreter the pipeline bench can be timed against (bench/run.sh with
# REFERENCE='rs274 -g {} /dev/null'); nothing else uses it.
set -euo pipefail

# Build: compiler, build tools and the libraries' development files.
# Run: Mesa's OpenGL drivers, xdg-open for the manual, setcap for the raw
# network capability, the toolkit's translations (its stock buttons). Package: file, which CPack uses to find the program's
# libraries.
PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache lld git libcrypt-dev gettext file
  libwxgtk3.2-dev libwxgtk-gl3.2-1 libgl-dev libglu1-mesa-dev libgl1-mesa-dri
  libmodbus-dev libalglib-dev libdxflib-dev libgif-dev libjpeg-dev x11-common libgdk-pixbuf-2.0-dev nlohmann-json3-dev liblz4-dev libsodium-dev libhidapi-dev libcurl4-openssl-dev libssl-dev libxtst-dev libgtk-3-dev libglib2.0-dev libv4l-dev
  xdg-utils libcap2-bin wx3.2-i18n
)
TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-apps xdotool openbox imagemagick iproute2 unzip python3 python3-lz4 openssl
  locales desktop-file-utils stress-ng valgrind
  clang libclang-rt-14-dev
)
REFERENCE_PACKAGES=(linuxcnc-uspace)
tests=0
case "${1:-}" in
  --tests) tests=1 ;;
  --reference) PACKAGES+=("${REFERENCE_PACKAGES[@]}") ;;
  "") ;;
  *)
    echo "usage: $0 [--tests | --reference]" >&2
    exit 2
    ;;
esac
[ "$tests" = 1 ] && PACKAGES+=("${TEST_PACKAGES[@]}")

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The number-field tests also run with ',' as decimal separator.
if [ "$tests" = 1 ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  $SUDO locale-gen >/dev/null
fi
