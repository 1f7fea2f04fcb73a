#!/usr/bin/env bash
# Installs what the plug-in needs, builds it, installs the VST3 and LV2 for this user and starts the
# Standalone when a display is present.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
"$ROOT/tools/scripts/setup.sh"
ART="$ROOT/build/Lumaris2_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Lumaris 2.vst3" "$HOME/.lv2/Lumaris 2.lv2"
cp -r "$ART/VST3/Lumaris 2.vst3" "$HOME/.vst3/"
cp -r "$ART/LV2/Lumaris 2.lv2" "$HOME/.lv2/"
echo "Installed: $HOME/.vst3/Lumaris 2.vst3 and $HOME/.lv2/Lumaris 2.lv2"
if [ -n "${DISPLAY:-}" ]; then
    exec "$ART/Standalone/Lumaris 2"
else
    echo "No display: the Standalone is at $ART/Standalone/Lumaris 2"
fi
