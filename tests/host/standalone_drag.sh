#!/usr/bin/env bash
# Drags the source item and then the microphone array in the Standalone with the real mouse (xdotool),
# closes the window with its close button so that the Standalone saves its state, and renders each saved
# state in the test host: the direct arrivals must sit where the saved positions' geometry puts them,
# and the saved positions must have moved by the dragged distance. Run it on an X server with a window
# manager (tests/host/under_xvfb.sh).
# Usage: standalone_drag.sh <Standalone executable> <test host> <VST3 bundle> <LV2 folder> <LV2 URI>
set -euo pipefail
APP="$1"; TESTHOST="$2"; VST3="$3"; LV2="$4"; URI="$5"
for tool in xdotool import convert xwininfo; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done
[ -n "${DISPLAY:-}" ] || { echo "FAIL: no X display (run under tests/host/under_xvfb.sh)"; exit 1; }

WORK="$(mktemp -d)"
APP_PID=""
cleanup() {
    if [ -n "$APP_PID" ]; then kill "$APP_PID" 2>/dev/null || true; fi
    wait 2>/dev/null || true
    [ -n "${KEEP:-}" ] && cp -r "$WORK"/. "$KEEP"/ 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
SETTINGS="$WORK/.config/Lumaris 2.settings"
PPM=20 # the stage's default scale, pixels per metre
# The stage lies between the instance list (320 px) and the group column (260 px at the editor's right
# edge), whose own gold (lamps, knob lights, captions) must not be taken for the source; the module
# strip below the stage (its top 258 px above the editor's bottom) has gold lamps and dark handles of
# its own: the search ends above it.
STAGE_LEFT=320; STAGE_WIDTH=1020; STAGE_TOP=150; STAGE_BOTTOM=790
# Where to look for the array's handle, from the source: below it, or where a dragged source came from.
MIC_FROM_SOURCE_X=0; MIC_FROM_SOURCE_Y=0

# Waits end on their condition; a limit is reached only by a fault (a sanitized build on a busy two-core
# machine starts slowly and paints late).
START_LIMIT=180; STEP_LIMIT=120

# Starts the Standalone and waits for its items painted at the same place on two screenshots in a row:
# a window the window manager is still placing would take the drag somewhere else.
start_app() {
    HOME="$WORK" "$APP" >>"$WORK/app.log" 2>&1 &
    APP_PID=$!
    WINDOW=""
    local deadline=$((SECONDS + START_LIMIT)) seen="" now
    while [ "$SECONDS" -lt "$deadline" ]; do
        WINDOW=$(xdotool search --name '^Lumaris 2$' 2>/dev/null | head -1 || true)
        if [ -n "$WINDOW" ] && find_items; then
            now="$SRC_X $SRC_Y ${MIC_X:-} ${MIC_Y:-} $STAGE_WIDTH $STAGE_BOTTOM"
            [ "$now" = "$seen" ] && return 0
            seen="$now"
        fi
        kill -0 "$APP_PID" 2>/dev/null || { echo "FAIL: the Standalone exited early"; cat "$WORK/app.log"; exit 1; }
        sleep 0.1
    done
    if [ -n "$WINDOW" ]; then
        echo "FAIL: the source is not on the stage (x $STAGE_LEFT to $((STAGE_LEFT + STAGE_WIDTH)))"
    else
        echo "FAIL: no painted window titled \"Lumaris 2\""
    fi
    exit 1
}

# The stage's place on the screenshot. The editor's size is read off the picture, not off the window:
# a window mapped before the editor made it resizable may be maximised by the window manager while
# its content keeps the editor's own size, the rest of the window black.
stage_bounds() {
    local box W H X Y width bottom
    box=$(convert "$WORK/shot.png" -crop "4000x1+0+300" +repage -fuzz 1% -fill white +opaque black \
        -format '%@' info: 2>/dev/null) || return 1
    read -r W H X Y < <(echo "$box" | tr 'x+' '  ')
    width=$((${X:-0} + ${W:-0}))
    box=$(convert "$WORK/shot.png" -crop "1x4000+330+0" +repage -fuzz 1% -fill white +opaque black \
        -format '%@' info: 2>/dev/null) || return 1
    read -r W H X Y < <(echo "$box" | tr 'x+' '  ')
    bottom=$((${Y:-0} + ${H:-0}))
    width=$((width < 1600 ? width : 1600))
    STAGE_LEFT=320; STAGE_WIDTH=$((width - 320 - 265)); STAGE_TOP=150; STAGE_BOTTOM=$((bottom - 266))
    [ "$STAGE_WIDTH" -ge 200 ] && [ "$STAGE_BOTTOM" -ge $((STAGE_TOP + 200)) ]
}

# Finds the source item and the array's handle on a screenshot; false while they are not painted. The
# source: the bounding box of its directivity arc's colour (below the title's orange), symmetric about
# the item's centre and reaching half a metre below it. The array: the box of its handles' dark grey,
# whose circle ends 8 px below the centre (radius 7 and the outline), looked for below the source.
find_items() {
    import -window root "$WORK/shot.png" 2>/dev/null || return 1
    stage_bounds || return 1
    local box
    box=$(convert "$WORK/shot.png" -crop "${STAGE_WIDTH}x$((STAGE_BOTTOM - STAGE_TOP))+${STAGE_LEFT}+${STAGE_TOP}" +repage -fuzz 15% \
        -fill black +opaque '#ffc11a' -format '%@' info: 2>/dev/null) || return 1
    read -r W H X Y < <(echo "$box" | tr 'x+' '  ')
    [ "${W:-0}" -ge 10 ] && [ "$W" -le 40 ] || return 1
    SRC_X=$((STAGE_LEFT + X + W / 2)); SRC_Y=$((STAGE_TOP + Y + H - PPM / 2))
    MIC_X=""
    local left=$((SRC_X + MIC_FROM_SOURCE_X - 60)) top=$((SRC_Y + MIC_FROM_SOURCE_Y + 2 * PPM))
    box=$(convert "$WORK/shot.png" -crop "120x$((STAGE_BOTTOM - top))+${left}+${top}" +repage \
        -fuzz 2% -fill black +opaque '#363636' -format '%@' info: 2>/dev/null) || return 0
    read -r W H X Y < <(echo "$box" | tr 'x+' '  ')
    [ "${W:-0}" -ge 10 ] && [ "$W" -le 40 ] || return 0
    MIC_X=$((left + X + W / 2)); MIC_Y=$((top + Y + H - 8))
}

# True when a screenshot shows the colour's box (10 to 40 px wide) centred on column x near (x, y).
painted_at() {
    local colour=$1 fuzz=$2 x=$3 y=$4 box W H X Y
    import -window root "$WORK/drag.png" 2>/dev/null || return 1
    box=$(convert "$WORK/drag.png" -crop "80x80+$((x - 40))+$((y - 40))" +repage -fuzz "$fuzz" -fill black \
        +opaque "$colour" -format '%@' info: 2>/dev/null) || return 1
    read -r W H X Y < <(echo "$box" | tr 'x+' '  ')
    [ "${W:-0}" -ge 10 ] && [ "$W" -le 40 ] && [ $((X + W / 2 - 40)) -ge -2 ] && [ $((X + W / 2 - 40)) -le 2 ]
}

# Presses at (x, y), moves by (dx, dy) in steps and releases once the screen shows the item (its colour
# given) at the new place: a release right after the last move may overtake that move's drag event.
drag() {
    local x=$1 y=$2 dx=$3 dy=$4 colour=$5 fuzz=$6
    xdotool mousemove --sync "$x" "$y" mousedown 1
    for i in $(seq 1 10); do
        xdotool mousemove --sync "$((x + dx * i / 10))" "$((y + dy * i / 10))"
    done
    local deadline=$((SECONDS + STEP_LIMIT))
    while [ "$SECONDS" -lt "$deadline" ]; do
        painted_at "$colour" "$fuzz" "$((x + dx))" "$((y + dy))" && break
        sleep 0.1
    done
    painted_at "$colour" "$fuzz" "$((x + dx))" "$((y + dy))" \
        || { xdotool mouseup 1; echo "FAIL: the dragged item does not follow the pointer"; exit 1; }
    xdotool mouseup 1
}

# Clicks the window's own close button (right end of its title bar) until the Standalone is gone: a
# click that arrives while the window is still busy may be lost.
close_app() {
    eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
    local deadline=$((SECONDS + START_LIMIT)) clicked=-10
    while [ "$SECONDS" -lt "$deadline" ]; do
        if [ $((SECONDS - clicked)) -ge 2 ]; then
            xdotool mousemove "$((X + WIDTH - 18))" "$((Y + 13))" click 1
            clicked=$SECONDS
        fi
        kill -0 "$APP_PID" 2>/dev/null || { wait "$APP_PID" || true; APP_PID=""; return 0; }
        sleep 0.1
    done
    import -window root "$WORK/not-closed.png" 2>/dev/null || true
    echo "FAIL: the Standalone did not close"; exit 1
}

render() {
    mkdir -p "$WORK/host/.config"
    HOME="$WORK/host" XDG_CONFIG_HOME="$WORK/host/.config" "$TESTHOST" --vst3 "$VST3" --lv2 "$LV2" --uri "$URI" --render-state "$SETTINGS" | tee "$WORK/render.log"
}

# The saved position of the source (SSSe) or the array (MiSe), as "x y".
saved_position() {
    grep -o "^saved source at ([^)]*)" "$WORK/render.log" | tr -d '(),' | awk '{print $4, $5}'
}
saved_capsules_centre() {
    grep -o "capsules at (.*" "$WORK/render.log" | tr -d '(),' | awk '{print ($3 + $7) / 2, ($4 + $8) / 2}'
}

moved_by() { # before-x before-y after-x after-y dx-metres dy-metres what
    python3 -c "import sys; bx,by,ax,ay,dx,dy=map(float,sys.argv[1:7]); ok=abs(ax-bx-dx)<=0.15 and abs(ay-by-dy)<=0.15; print(('PASS' if ok else 'FAIL')+': '+sys.argv[7]+' moved from (%g, %g) to (%g, %g), dragged (%g, %g)'%(bx,by,ax,ay,dx,dy)); sys.exit(0 if ok else 1)" "$@"
}

# 1. Untouched: the saved state renders the default scene.
start_app
close_app
[ -f "$SETTINGS" ] || { echo "FAIL: the Standalone saved no settings file"; exit 1; }
render
read -r SRC0_X SRC0_Y < <(saved_position)
read -r MIC0_X MIC0_Y < <(saved_capsules_centre)

[ -n "$MIC_X" ] || { echo "FAIL: the microphone array's handle is not below the source"; exit 1; }
echo "source item at $SRC_X,$SRC_Y; array at $MIC_X,$MIC_Y; stage from x $STAGE_LEFT, $STAGE_WIDTH px wide"

# 2. The source: 100 px right and 40 px up the stage (5 m across, 2 m back).
start_app
drag "$SRC_X" "$SRC_Y" 100 -40 "#ffc11a" 15%
close_app
render
read -r SRC1_X SRC1_Y < <(saved_position)
moved_by "$SRC0_X" "$SRC0_Y" "$SRC1_X" "$SRC1_Y" 5 2 "the dragged source"

# 3. The microphone array: 60 px left and 20 px up (3 m across, 1 m toward the stage). The window may
# have another size this time, so the handle is looked for where the source stood before its drag.
MIC_FROM_SOURCE_X=-100; MIC_FROM_SOURCE_Y=40
start_app
[ -n "$MIC_X" ] || { echo "FAIL: the microphone array's handle is not where the source stood"; exit 1; }
drag "$MIC_X" "$MIC_Y" -60 -20 "#363636" 2%
close_app
render
read -r MIC1_X MIC1_Y < <(saved_capsules_centre)
moved_by "$MIC0_X" "$MIC0_Y" "$MIC1_X" "$MIC1_Y" -3 1 "the dragged microphone array"
read -r SRC2_X SRC2_Y < <(saved_position)
moved_by "$SRC1_X" "$SRC1_Y" "$SRC2_X" "$SRC2_Y" 0 0 "the source left alone"
echo "PASS: real drags of the source and the array are heard where they were dropped"
