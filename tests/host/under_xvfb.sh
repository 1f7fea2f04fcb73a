#!/usr/bin/env bash
# Runs a command on a private X server with a window manager (menus and editor windows need one, as on
# any desktop), and returns its exit status. With --no-window-manager, on the bare server, as some hosts
# run (atoms a window manager makes, WM_STATE among them, then do not exist). With --no-shared-memory,
# the server runs in an IPC namespace of its own, so that it cannot attach the clients' shared memory
# segments, as a server in a container or on another machine cannot.
# Usage: under_xvfb.sh [--no-window-manager] [--no-shared-memory] <command> [arguments...]
set -euo pipefail
WINDOW_MANAGER=1
SERVER=(Xvfb)
while true; do
    case "${1:-}" in
        --no-window-manager) WINDOW_MANAGER=0; shift ;;
        # As root, or else in a user namespace of its own.
        --no-shared-memory) SERVER=(unshare --ipc Xvfb); [ "$(id -u)" = 0 ] || SERVER=(unshare --user --map-root-user --ipc Xvfb); shift ;;
        *) break ;;
    esac
done
for tool in Xvfb matchbox-window-manager xwininfo xprop "${SERVER[0]}"; do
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

# A free display number above those a desktop uses (a program without DISPLAY tries :0): the X lock
# files tell which are taken; -nolisten tcp keeps it local. Two tests may pick the same number at once:
# the server is ours only when its lock file names it, and the loser starts again on another number.
start_server() {
    DISPLAY_NUMBER=$((100 + RANDOM % 400))
    while [ -e "/tmp/.X${DISPLAY_NUMBER}-lock" ]; do DISPLAY_NUMBER=$((DISPLAY_NUMBER + 1)); done
    export DISPLAY=":$DISPLAY_NUMBER"
    # -noreset: the server otherwise resets when its last client (the readiness probe below) leaves, and
    # a client connecting during the reset is refused ("can't open display").
    "${SERVER[@]}" "$DISPLAY" -screen 0 1920x1200x24 -nolisten tcp -noreset >"$WORK/xvfb.log" 2>&1 &
    SERVER_PID=$!
    # Up to two minutes: only a broken set-up takes that long (a busy two-core machine starting several
    # servers at once has taken more than 30 s).
    for _ in $(seq 1 1200); do
        kill -0 "$SERVER_PID" 2>/dev/null || return 1
        if [ "$({ tr -d ' \n' <"/tmp/.X${DISPLAY_NUMBER}-lock"; } 2>/dev/null)" = "$SERVER_PID" ] \
            && xwininfo -root >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}
for attempt in 1 2 3 4 5; do
    start_server && break
    kill "$SERVER_PID" 2>/dev/null || true
    [ "$attempt" = 5 ] && { echo "FAIL: no X server started"; cat "$WORK/xvfb.log"; exit 1; }
done
PIDS+=("$SERVER_PID")

# A window manager that could not connect (the server still busy starting) is started again.
WM_PID=""
for _ in $(seq 1 $((1200 * WINDOW_MANAGER))); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    if [ -z "$WM_PID" ] || ! kill -0 "$WM_PID" 2>/dev/null; then
        matchbox-window-manager -use_titlebar no >>"$WORK/wm.log" 2>&1 &
        WM_PID=$!
        PIDS+=("$WM_PID")
    fi
    sleep 0.1
done
[ "$WINDOW_MANAGER" = 0 ] || xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' \
    || { echo "FAIL: the window manager did not start"; cat "$WORK/wm.log"; exit 1; }

set +e
"$@"
status=$?
set -e
exit $status
