#!/usr/bin/env bash
# Regenerates the README's pictures under docs/ from a built tree (tools/scripts/setup.sh first):
# the editor with an orchestra seated in Concert Hall A (the snapshot tool, on a private X server) and
# one instance's impulse response at the default scene (the test host's output, drawn by matplotlib).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
. "$BUILD_DIR/bundles.sh"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

"$ROOT/tests/host/under_xvfb.sh" "$BUILD_DIR/tools/snapshot/lumaris_editor_snapshot" --orchestra 1 --room CoHA \
    --size 1350x800 --out "$ROOT/docs/editor.png"

"$BUILD_DIR/tools/testhost/lumaris_testhost" --vst3 "$LUMARIS_VST3_BUNDLE" --lv2 "$LUMARIS_LV2_PATH" \
    --uri "$LUMARIS_LV2_URI" --write-impulse-response "$WORK/impulse-response.txt"
/usr/bin/python3 "$ROOT/tools/scripts/plot_impulse_response.py" "$WORK/impulse-response.txt" \
    "$ROOT/docs/impulse-response.png"
