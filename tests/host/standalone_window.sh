# Sourced by the Standalone's scripts: waits for the Standalone started as APP_PID (its output in
# $WORK/app.log) to open its window. Up to three minutes: only a broken start takes that long (a
# sanitized build on a busy two-core machine starts slowly). Ends the script when it exits or never does.
wait_for_standalone_window() {
    local deadline=$((SECONDS + 180))
    while [ "$SECONDS" -lt "$deadline" ]; do
        xwininfo -root -tree | grep -q '"Lumaris 2"' && break
        kill -0 "$APP_PID" 2>/dev/null || { echo "FAIL: the Standalone exited early"; cat "$WORK/app.log"; exit 1; }
        sleep 0.1
    done
    xwininfo -root -tree | grep -q '"Lumaris 2"' && echo "PASS: a window titled \"Lumaris 2\" is open" \
        || { echo "FAIL: no window titled \"Lumaris 2\""; exit 1; }
}
