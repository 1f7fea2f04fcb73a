#!/usr/bin/env bash
# Builds the unit and editor tests and the raw VST3 and LV2 callers with ThreadSanitizer in build-tsan
# (nothing else of the tools) and runs the multi-instance tests there: instances created, used and deleted
# on several threads at once, the raw callers' releases of instances beside changes on other threads, and
# their creations beside an open editor and beside changes for the host display.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${TSAN_BUILD_DIR:-$ROOT/build-tsan}"
JOBS="${TSAN_JOBS:-$(nproc)}"
export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=true
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMARIS_TSAN=ON -DLUMARIS_HOST_TESTS=ON
cmake --build "$BUILD_DIR" -j"$JOBS" --target lumaris_tests lumaris_editor_tests lumaris_vst3caller lumaris_lv2caller
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
# A function chosen at load time would run before the runtime is set up and crash before main.
(cd "$BUILD_DIR" && ctest --output-on-failure -R '^sanitized_build_chooses_nothing_at_load$')
"$BUILD_DIR/tests/lumaris_tests" \
    --gtest_filter='ZolAudioProcessorInstances.*:AudioPluginServer.*:PluginInstance*:SelectionBased*:Metering*:LevelListener.*'
"$ROOT/tests/host/under_xvfb.sh" "$BUILD_DIR/tests/ui/lumaris_editor_tests" \
    --gtest_filter='EditorThreads.*:GroupManagerTest.*'
# The forced orders and the stress runs load the test builds of the VST3 and the LV2 (cmake/TestBuild.cmake).
(cd "$BUILD_DIR" && ctest --output-on-failure -R '^vst3_caller_release_|creations_beside_(editor|display_changes)$')
