#!/usr/bin/env bash
# Runs the LV2 bundle in jalv on a private JACK server with the dummy backend, plays a noise burst
# through it and checks the output is the input delayed by the reported latency at the expected gain.
# Usage: jalv_render.sh <folder holding the .lv2 bundle> <plug-in URI> <expected delay> <expected dB>
#                       [test host: writes the state jalv loads, a room that only delays and applies gain]
set -euo pipefail
LV2_DIR="$1"; URI="$2"; EXPECTED_DELAY="$3"; EXPECTED_DB="$4"; STATE_WRITER="${5:-}"
for tool in jackd jalv jack-play jack-record jack_connect jack_lsp sox python3; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done

source "$(dirname "$0")/jack_dummy.sh"

LOAD=("$URI")
if [ -n "$STATE_WRITER" ]; then
    "$STATE_WRITER" --vst3 none --lv2 "$LV2_DIR" --uri "$URI" --jalv-state "$WORK/state" >"$WORK/state.log" 2>&1 \
        || { echo "FAIL: the test host could not write the state"; cat "$WORK/state.log"; exit 1; }
    LOAD=(-l "$WORK/state")
fi

# jalv needs its standard input kept open: a fifo held by this script.
mkfifo "$WORK/jalv.in"
LV2_PATH="$LV2_DIR" jalv -n lum "${LOAD[@]}" <"$WORK/jalv.in" >"$WORK/jalv.log" 2>&1 &
PIDS+=($!)
exec 3>"$WORK/jalv.in"
wait_for_port "lum:audio_out_2"

sox -n -r 48000 -b 32 -e float -c 2 "$WORK/burst.wav" synth 0.5 whitenoise whitenoise gain -12 pad 2 1

jack-record -n 4 -t 6 "$WORK/rec.wav" >"$WORK/record.log" 2>&1 &
RECORD=$!
PIDS+=($RECORD)
REC="jack-record-$RECORD"
wait_for_port "$REC:in_4"
jack_connect lum:audio_out_1 "$REC:in_1"
jack_connect lum:audio_out_2 "$REC:in_2"

jack-play "$WORK/burst.wav" >"$WORK/play.log" 2>&1 &
PLAY="jack-play-$!"
PIDS+=($!)
wait_for_port "$PLAY:out_2"
jack_connect "$PLAY:out_1" lum:audio_in_1
jack_connect "$PLAY:out_2" lum:audio_in_2
jack_connect "$PLAY:out_1" "$REC:in_3"
jack_connect "$PLAY:out_2" "$REC:in_4"
wait "$RECORD" || true

sox "$WORK/rec.wav" -t f32 "$WORK/rec.raw"
python3 - "$WORK/rec.raw" "$EXPECTED_DELAY" "$EXPECTED_DB" <<'PY'
import math, struct, sys
raw = open(sys.argv[1], 'rb').read()
expected_delay, expected_db = int(sys.argv[2]), float(sys.argv[3])
n = len(raw) // 16
frames = struct.unpack('<%df' % (n * 4), raw[:n * 16])
ch = [frames[c::4] for c in range(4)]
ok = True
for out, dry in ((0, 2), (1, 3)):
    onset = next((i for i, v in enumerate(ch[dry]) if abs(v) > 1e-4), None)
    if onset is None:
        print("FAIL: no input reached the recorder"); sys.exit(1)
    span = range(onset, min(onset + 12000, n - 2000))
    best = max(range(0, 1000), key=lambda lag: sum(ch[out][i + lag] * ch[dry][i] for i in span[::4]))
    rms = lambda xs: math.sqrt(sum(x * x for x in xs) / len(xs))
    # The median of short windows: a period the loaded machine's JACK server dropped spoils one window,
    # not the whole measure.
    gains = []
    for start in range(span.start, span.stop - 1000, 1000):
        window = range(start, start + 1000)
        seg_dry = [ch[dry][i] for i in window]
        seg_out = [ch[out][i + best] for i in window]
        gains.append(20 * math.log10(max(rms(seg_out), 1e-12) / max(rms(seg_dry), 1e-12)))
    gain_db = sorted(gains)[len(gains) // 2]
    good = best == expected_delay and abs(gain_db - expected_db) < 0.1
    ok &= good
    print("%s: jalv output %d lags the input by %d samples (expected %d), gain %+.3f dB (expected %+.1f)"
          % ("PASS" if good else "FAIL", out + 1, best, expected_delay, gain_db, expected_db))
sys.exit(0 if ok else 1)
PY
