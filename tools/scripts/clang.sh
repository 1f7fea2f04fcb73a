#!/usr/bin/env bash
# Builds everything with clang in build-clang and runs every test there: the code must not depend on
# one compiler. Extra ctest arguments may follow (e.g. -R Air).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${CLANG_BUILD_DIR:-$ROOT/build-clang}"
JOBS="${CLANG_JOBS:-$(nproc)}"
export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=true
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build "$BUILD_DIR" -j"$JOBS"
cd "$BUILD_DIR"
ctest --output-on-failure -j"$JOBS" "$@"
