#!/usr/bin/env bash
# Runs the editor's benchmark rows on a private X server when Xvfb is installed, else on the display the
# user has; with neither it says so and skips them. Usage: editor_bench.sh <lumaris_editor_bench> [options]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
if command -v Xvfb >/dev/null && command -v matchbox-window-manager >/dev/null; then
    exec "$ROOT/tests/host/under_xvfb.sh" "$@"
fi
if [ -n "${DISPLAY:-}" ]; then
    exec "$@"
fi
echo "editor rows skipped: no X display and no Xvfb (tools/scripts/setup.sh installs it)"
