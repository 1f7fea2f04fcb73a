#!/usr/bin/env bash
# Shared by run.sh and test.sh: installs the Debian packages, configures and builds the targets named
# (run.sh: the formats it installs and starts), or every target when none is named (test.sh).
# Usage: setup.sh [TARGET...]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

PACKAGES=(cmake ninja-build g++ pkg-config juce-modules-source libxcursor-dev libxcomposite-dev libxrender-dev
          libxtst-dev libxres-dev libgtest-dev libfftw3-dev lilv-utils jalv jackd2 jack-tools sox xvfb x11-utils
          matchbox-window-manager xdotool ccache clang clang-format python3 python3-matplotlib valgrind ardour
          imagemagick fonts-roboto-unhinted dragonfly-reverb-lv2 procps libglib2.0-bin)
# The configure step patches three of JUCE's modules (cmake/PatchedJuce.cmake).
PACKAGES+=(patch)

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    echo "Installing: ${missing[*]}"
    # jackd2 asks about real-time priority on install; the answer does not matter here.
    echo "jackd2 jackd/tweak_rt_limits boolean false" | $SUDO debconf-set-selections 2>/dev/null || true
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=true
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release ${CMAKE_EXTRA_ARGS:-}
targets=()
if [ $# -gt 0 ]; then
    targets=(--target "$@")
fi
cmake --build "$BUILD_DIR" -j"$(nproc)" "${targets[@]}"
