#!/usr/bin/env bash
# Opens the LV2 with its editor in jalv.gtk3 (the plug-in's X11 editor inside GTK through suil) on a
# private JACK dummy server and checks that the window shows something: a screenshot of its area that
# is not one flat colour. Run it on an X server with a window manager (tests/host/under_xvfb.sh).
# Usage: jalv_editor_screenshot.sh <folder holding the .lv2 bundle> <plug-in URI> [screenshot path]
set -euo pipefail
LV2_DIR="$(cd "$1" && pwd)"; URI="$2"; SHOT="${3:-$(mktemp -d)/jalv-editor.png}"
for tool in jackd jalv.gtk3 jack_lsp xdotool import convert python3; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done
[ -n "${DISPLAY:-}" ] || { echo "FAIL: no X display (run under tests/host/under_xvfb.sh)"; exit 1; }

source "$(dirname "$0")/jack_dummy.sh"

mkfifo "$WORK/jalv.in"
HOME="$WORK" LV2_PATH="$LV2_DIR" jalv.gtk3 -n lumui "$URI" <"$WORK/jalv.in" >"$WORK/jalv.log" 2>&1 &
JALV=$!
PIDS+=($JALV)
exec 3>"$WORK/jalv.in"

# The window appears, then the editor draws into it; up to three minutes, which only a fault takes.
deviation=0
deadline=$((SECONDS + 180))
while [ "$SECONDS" -lt "$deadline" ]; do
    kill -0 "$JALV" 2>/dev/null || { echo "FAIL: jalv.gtk3 exited"; cat "$WORK/jalv.log"; exit 1; }
    window=$(xdotool search --onlyvisible --name "Lumaris 2" 2>/dev/null | head -1 || true)
    if [ -n "$window" ]; then
        eval "$(xdotool getwindowgeometry --shell "$window")"
        if [ "${WIDTH:-0}" -ge 1000 ] && [ "${HEIGHT:-0}" -ge 700 ]; then
            import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" "$SHOT" 2>/dev/null || true
            deviation=$(convert "$SHOT" -format '%[fx:standard_deviation]' info: 2>/dev/null || echo 0)
            python3 -c "import sys; sys.exit(0 if float('$deviation') > 0.01 else 1)" && break
        fi
    fi
    sleep 0.1
done
[ -n "${window:-}" ] || { echo "FAIL: no jalv window titled \"Lumaris 2\""; cat "$WORK/jalv.log"; exit 1; }
echo "PASS: jalv.gtk3 shows the editor in a window of ${WIDTH} x ${HEIGHT}"
python3 -c "import sys; sys.exit(0 if float('$deviation') > 0.01 else 1)" \
    && echo "PASS: screenshot $SHOT of the editor's area is not blank (deviation $deviation)" \
    || { echo "FAIL: screenshot $SHOT of the editor's area is blank (deviation $deviation)"; cat "$WORK/jalv.log"; exit 1; }
