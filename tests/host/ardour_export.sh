#!/usr/bin/env bash
# Builds an Ardour 7 session of a few tracks with one VST3 instance each and one reference track without
# the plug-in, all playing seeded noise that sounds from the first sample, and exports it with Debian's
# command-line exporter, which loads the session and exports at once. Every instance must sound in every
# 20 ms window of the export, from the first one on, and line up with the reference (Ardour compensates
# the reported latency). The export runs several times, each in a fresh process: how far an instance
# that waits for its first frame lags behind depends on when the export starts.
# Usage: ardour_export.sh <VST3 bundle> [options]
#   --tracks N         instance tracks (default 4)
#   --exports N        exports of the saved session, each one a new ardour7-export (default 8)
#   --seconds S        length of the input (default 6)
#   --without-plugin   the instance tracks get no plug-in: a control run of the test itself
#   --keep DIR         keep the session, the logs and the exports in DIR
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
BUNDLE="${1:?usage: ardour_export.sh <VST3 bundle> [--tracks N] [--exports N] [--seconds S] [--without-plugin] [--keep DIR]}"
shift
TRACKS=4 EXPORTS=8 SECONDS_OF_INPUT=6 WITH_PLUGIN=1 KEEP=""
while [ $# -gt 0 ]; do
    case "$1" in
    --tracks) TRACKS="$2"; shift 2 ;;
    --exports) EXPORTS="$2"; shift 2 ;;
    --seconds) SECONDS_OF_INPUT="$2"; shift 2 ;;
    --without-plugin) WITH_PLUGIN=0; shift ;;
    --keep) KEEP="$2"; shift 2 ;;
    *) echo "FAIL: unknown option $1"; exit 1 ;;
    esac
done

for tool in ardour7-new_session ardour7-lua ardour7-export python3; do
    command -v "$tool" >/dev/null || {
        echo "FAIL: $tool is not installed (Debian's ardour package; tools/scripts/setup.sh installs it)"
        exit 1
    }
done
SCANNER=/usr/lib/ardour7/ardour-vst3-scanner
[ -x "$SCANNER" ] || { echo "FAIL: $SCANNER is not installed (Debian's ardour package)"; exit 1; }
[ -d "$BUNDLE" ] || { echo "FAIL: no VST3 bundle at $BUNDLE"; exit 1; }
BUNDLE="$(realpath "$BUNDLE")"

WORK="$(mktemp -d)"
cleanup() {
    if [ -n "$KEEP" ]; then
        mkdir -p "$KEEP" && cp -a "$WORK/." "$KEEP/" && echo "kept in $KEEP"
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT

# Ardour and the plug-in keep settings and caches under these: a private set, so that the user's are
# neither read nor touched.
mkdir -p "$WORK/home" "$WORK/config" "$WORK/cache" "$WORK/data"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_CACHE_HOME="$WORK/cache" XDG_DATA_HOME="$WORK/data"
# Ardour 7.3's AVX-512 mixing routines write past short buffers and corrupt its heap; 31 keeps it to
# SSE and AVX (with flush-to-zero and denormals-are-zero).
if grep -qw avx512f /proc/cpuinfo 2>/dev/null; then
    export ARDOUR_FPU_FLAGS=31
fi
# One Ardour process may take this long; only a hang reaches it.
LIMIT=300

run() { # run <step> <command...>: the output goes to WORK/<step>.log, shown when the command fails
    local step="$1"
    shift
    if ! timeout "$LIMIT" "$@" >"$WORK/$step.log" 2>&1 </dev/null; then
        echo "FAIL: $step ($(basename "$1")) did not finish cleanly; its output ends:"
        grep -v '^$' "$WORK/$step.log" | tail -n 30
        exit 1
    fi
}

PLUGIN_ARG=""
if [ "$WITH_PLUGIN" = 1 ]; then
    # The Lua interpreter only reads Ardour's plug-in cache; the scanner fills it. The cache is keyed by
    # the module's path as found through VST3_PATH.
    export VST3_PATH="$(dirname "$BUNDLE")"
    # Ardour takes a cache file no newer than the module, to the second, for stale: a scan in the
    # second the module was linked is never listed. Wait for the clock to pass that second.
    MODULE="$(find "$BUNDLE/Contents" -name '*.so' | head -n 1)"
    for _ in $(seq 50); do
        [ "$(date +%s)" -gt "$(stat -c %Y "$MODULE")" ] && break
        sleep 0.1
    done
    run scan env LD_LIBRARY_PATH=/usr/lib/ardour7 "$SCANNER" -f "$BUNDLE"
    PLUGIN_ARG="$BUNDLE"
fi

SESSION="$WORK/lumaris"
# A master of two channels a track, the reference last: one export holds every track apart.
run new ardour7-new_session -s 48000 -m $((2 * (TRACKS + 1))) "$SESSION" lumaris
run lua ardour7-lua "$HERE/ardour_export.lua" dir="$SESSION" name=lumaris tracks="$TRACKS" \
    vst3="$PLUGIN_ARG" done="$WORK/saved"
EXPECTED="tracks $((TRACKS + 1)) instances $((WITH_PLUGIN * TRACKS))"
if [ "$(cat "$WORK/saved" 2>/dev/null)" != "$EXPECTED" ]; then
    echo "FAIL: the session was not built as asked (expected \"$EXPECTED\"); Ardour said:"
    grep -v '^$' "$WORK/lua.log" | tail -n 30
    exit 1
fi
python3 "$HERE/ardour_export.py" prepare "$SESSION" lumaris "$SECONDS_OF_INPUT"

echo "Ardour $(ardour7-export --version 2>/dev/null | head -n 1 | sed 's/^[^0-9]*//'), $TRACKS tracks" \
    "$([ "$WITH_PLUGIN" = 1 ] && echo "with $(basename "$BUNDLE")" || echo "WITHOUT the plug-in (control run)")," \
    "${ARDOUR_FPU_FLAGS:+ARDOUR_FPU_FLAGS=$ARDOUR_FPU_FLAGS, }$EXPORTS exports"
echo "silent: a 20 ms window 40 dB or more under what the track follows (the reference follows the input," \
    "the instances the reference); lag (positive: late) and gain over 2048 samples 1 s before the end"
failed=0
for i in $(seq 1 "$EXPORTS"); do
    OUT="$WORK/export-$i.wav"
    start=$(date +%s.%N)
    run "export-$i" ardour7-export -b float -o "$OUT" "$SESSION" lumaris
    echo
    echo "export $i of $EXPORTS ($(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s with the session load):"
    python3 "$HERE/ardour_export.py" check "$SESSION" "$OUT" "$TRACKS" || failed=$((failed + 1))
    [ -n "$KEEP" ] || rm -f "$OUT" # 11 MB each
done
echo
if [ "$failed" != 0 ]; then
    echo "FAIL: $failed of $EXPORTS exports right after the session load had tracks that did not play as the input"
    exit 1
fi
echo "PASS: every track sounded from the first window and lined up with the reference in all $EXPORTS exports"
