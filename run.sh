#!/usr/bin/env bash
# Installs what the plug-in needs, builds the three formats (nothing of the tests and tools: test.sh
# builds those), installs the VST3 and LV2 for this user and starts the Standalone when a display is
# present.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
"$ROOT/tools/scripts/setup.sh" Lumaris2_VST3 Lumaris2_LV2 Lumaris2_Standalone
# The bundles' paths, as the build wrote them.
. "${BUILD_DIR:-$ROOT/build}/bundles.sh"
VST3="$HOME/.vst3/$(basename "$LUMARIS_VST3_BUNDLE")"
LV2="$HOME/.lv2/$(basename "$LUMARIS_LV2_BUNDLE")"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$VST3" "$LV2"
cp -r "$LUMARIS_VST3_BUNDLE" "$VST3"
cp -r "$LUMARIS_LV2_BUNDLE" "$LV2"
echo "Installed: $VST3 and $LV2"
if [ -n "${DISPLAY:-}" ]; then
    exec "$LUMARIS_STANDALONE_APP"
else
    echo "No display: the Standalone is at $LUMARIS_STANDALONE_APP"
fi
