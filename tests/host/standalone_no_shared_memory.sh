#!/usr/bin/env bash
# Starts the Standalone on a server that cannot attach shared memory and quits it: JUCE's own check of
# shared memory fails there, which is its answer, not an error, so nothing may log an X error. Run it
# under tests/host/under_xvfb.sh --no-shared-memory.
# Usage: standalone_no_shared_memory.sh <Standalone executable>
set -euo pipefail
APP="$1"
command -v xwininfo >/dev/null || { echo "FAIL: xwininfo is not installed"; exit 1; }
[ -n "${DISPLAY:-}" ] || { echo "FAIL: no X display (run under tests/host/under_xvfb.sh --no-shared-memory)"; exit 1; }

# The premise: the server's segments are not ours (System V shared memory is per IPC namespace).
SERVER_PID="$(tr -d ' \n' <"/tmp/.X${DISPLAY#:}-lock")"
[ "$(readlink "/proc/$SERVER_PID/ns/ipc")" != "$(readlink /proc/self/ns/ipc)" ] \
    && echo "PASS: the X server runs in an IPC namespace of its own" \
    || { echo "FAIL: the X server shares our IPC namespace (run under under_xvfb.sh --no-shared-memory)"; exit 1; }

WORK="$(mktemp -d)"
APP_PID=""
cleanup() {
    [ -z "$APP_PID" ] || kill "$APP_PID" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

# A private home keeps the Standalone's own settings and ours out of the user's.
HOME="$WORK" "$APP" >"$WORK/app.log" 2>&1 &
APP_PID=$!
source "$(dirname "$0")/standalone_window.sh"
# The shared-memory check runs before the first window.
wait_for_standalone_window
kill -TERM "$APP_PID"
status=0
wait "$APP_PID" || status=$?
APP_PID=""
[ "$status" = 0 ] && echo "PASS: the Standalone quit on SIGTERM" \
    || { echo "FAIL: the Standalone quit with status $status"; cat "$WORK/app.log"; exit 1; }
if grep -a "X error" "$WORK/app.log"; then
    echo "FAIL: the Standalone logged X errors (above) on a server without shared memory"
    exit 1
fi
echo "PASS: no X error logged"
