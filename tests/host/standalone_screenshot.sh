#!/usr/bin/env bash
# Starts the Standalone and checks that its window shows something (a screenshot that is not one flat
# colour). Run it on an X server with a window manager (tests/host/under_xvfb.sh).
# Usage: standalone_screenshot.sh <Standalone executable> [screenshot path]
set -euo pipefail
APP="$1"; SHOT="${2:-$(mktemp -d)/standalone.png}"
for tool in import convert xwininfo; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done
[ -n "${DISPLAY:-}" ] || { echo "FAIL: no X display (run under tests/host/under_xvfb.sh)"; exit 1; }

WORK="$(mktemp -d)"
PIDS=()
cleanup() {
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

# A private home keeps the Standalone's own settings and ours out of the user's.
HOME="$WORK" "$APP" >"$WORK/app.log" 2>&1 &
APP_PID=$!
PIDS+=($APP_PID)
source "$(dirname "$0")/standalone_window.sh"
wait_for_standalone_window
# The window is mapped before its first paint: wait until the screen shows more than one colour.
deadline=$((SECONDS + 180))
while [ "$SECONDS" -lt "$deadline" ]; do
    import -window root "$SHOT" 2>/dev/null
    python3 -c "import sys; sys.exit(0 if float('$(convert "$SHOT" -format '%[fx:standard_deviation]' info:)') > 0.01 else 1)" && break
    sleep 0.2
done
import -window root "$SHOT"
DEVIATION=$(convert "$SHOT" -format '%[fx:standard_deviation]' info:)
python3 -c "import sys; sys.exit(0 if float('$DEVIATION') > 0.01 else 1)" \
    && echo "PASS: screenshot $SHOT is not blank (deviation $DEVIATION)" \
    || { echo "FAIL: screenshot $SHOT is blank (deviation $DEVIATION)"; exit 1; }
