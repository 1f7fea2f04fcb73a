#!/usr/bin/env bash
# Starts the Standalone under Xvfb with a small window manager and checks that its window shows
# something (a screenshot that is not one flat colour).
# Usage: standalone_screenshot.sh <Standalone executable> [screenshot path]
set -euo pipefail
APP="$1"; SHOT="${2:-$(mktemp -d)/standalone.png}"
for tool in Xvfb matchbox-window-manager import convert xwininfo; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done

WORK="$(mktemp -d)"
PIDS=()
cleanup() {
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

# A free display number: the X lock files tell which are taken.
DISPLAY_NUMBER=90
while [ -e "/tmp/.X${DISPLAY_NUMBER}-lock" ]; do DISPLAY_NUMBER=$((DISPLAY_NUMBER + 1)); done
export DISPLAY=":$DISPLAY_NUMBER"
Xvfb "$DISPLAY" -screen 0 1280x900x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 1 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
matchbox-window-manager -use_titlebar no >"$WORK/wm.log" 2>&1 &
PIDS+=($!)

# A private home keeps the Standalone's own settings and ours out of the user's.
HOME="$WORK" "$APP" >"$WORK/app.log" 2>&1 &
APP_PID=$!
PIDS+=($APP_PID)
sleep 4
kill -0 "$APP_PID" 2>/dev/null || { echo "FAIL: the Standalone exited early"; cat "$WORK/app.log"; exit 1; }

xwininfo -root -tree | grep -q '"Lumaris 2"' && echo "PASS: a window titled \"Lumaris 2\" is open" \
    || { echo "FAIL: no window titled \"Lumaris 2\""; exit 1; }
import -window root "$SHOT"
DEVIATION=$(convert "$SHOT" -format '%[fx:standard_deviation]' info:)
python3 -c "import sys; sys.exit(0 if float('$DEVIATION') > 0.01 else 1)" \
    && echo "PASS: screenshot $SHOT is not blank (deviation $DEVIATION)" \
    || { echo "FAIL: screenshot $SHOT is blank (deviation $DEVIATION)"; exit 1; }
