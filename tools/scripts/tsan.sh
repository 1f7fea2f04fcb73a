#!/usr/bin/env bash
# Builds the unit and editor tests with ThreadSanitizer in build-tsan (the test host is not needed) and
# runs the multi-instance tests there: instances created, used and deleted on several threads at once.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${TSAN_BUILD_DIR:-$ROOT/build-tsan}"
JOBS="${TSAN_JOBS:-$(nproc)}"
export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=true
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMARIS_TSAN=ON -DLUMARIS_HOST_TESTS=OFF
cmake --build "$BUILD_DIR" -j"$JOBS" --target lumaris_tests lumaris_editor_tests
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
# A function chosen at load time would run before the runtime is set up and crash before main.
(cd "$BUILD_DIR" && ctest --output-on-failure -R '^sanitized_build_chooses_nothing_at_load$')
"$BUILD_DIR/tests/lumaris_tests" \
    --gtest_filter='ZolAudioProcessorInstances.*:AudioPluginServer.*:PluginInstance*:SelectionBased*:Metering*:LevelListener.*'
"$ROOT/tests/host/under_xvfb.sh" "$BUILD_DIR/tests/ui/lumaris_editor_tests" \
    --gtest_filter='EditorThreads.*:GroupManagerTest.*'
