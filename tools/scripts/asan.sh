#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan and runs every
# test there. Slow: about twice the normal build. Extra ctest arguments may follow (e.g. -R testhost).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${ASAN_BUILD_DIR:-$ROOT/build-asan}"
export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=true
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMARIS_ASAN=ON
cmake --build "$BUILD_DIR" -j"${ASAN_JOBS:-$(nproc)}"
cd "$BUILD_DIR"
# GCC 12's std::stable_sort frees its sized temporary buffer in a way ASan takes for a new/free mismatch.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:alloc_dealloc_mismatch=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$ROOT/tests/ubsan.supp"
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
ctest --output-on-failure -j"${ASAN_JOBS:-$(nproc)}" "$@"
