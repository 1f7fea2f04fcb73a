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

# Bursts of noise, half a second each with half a second of silence around them: the player is started
# again until one burst has come through whole (on a starved machine a JACK player's ring buffer runs dry
# at times, and a player's first burst may start before its ports are connected).
sox -n -r 48000 -b 32 -e float -c 2 "$WORK/burst.wav" synth 0.5 whitenoise whitenoise gain -12 pad 0.5 0.5
sox "$WORK/burst.wav" "$WORK/bursts.wav" repeat 29

# Raw float frames, so that the recording can be read while it grows; it runs until this script ends.
jack-record -n 4 -b 65536 -f 0x40006 "$WORK/rec.raw" >"$WORK/record.log" 2>&1 &
RECORD=$!
PIDS+=($RECORD)
REC="jack-record-$RECORD"
wait_for_port "$REC:in_4"
jack_connect lum:audio_out_1 "$REC:in_1"
jack_connect lum:audio_out_2 "$REC:in_2"

python3 - "$WORK" "$REC" "$EXPECTED_DELAY" "$EXPECTED_DB" <<'PY'
import array, math, subprocess, sys, time
work, rec = sys.argv[1], sys.argv[2]
expected_delay, expected_db = int(sys.argv[3]), float(sys.argv[4])
# Waits for what it judges, never for a time: a burst the recorder holds whole, with the plug-in's output
# settled over it. Only a fault (no input arriving, an output that stays silent or never settles) reaches
# the limit.
LIMIT = 300
BURST, SILENCE, QUIET = 24000, 2000, 1e-4
deadline = time.monotonic() + LIMIT
players, channels, leftover = [], [array.array('f') for _ in range(4)], b''
log = open(work + '/play.log', 'ab')


def port_list():
    return subprocess.run(['jack_lsp'], capture_output=True, text=True).stdout.split('\n')


def start_player():
    player = subprocess.Popen(['jack-play', '-b', '65536', work + '/bursts.wav'], stdout=log, stderr=log)
    players.append(player)
    name = 'jack-play-%d' % player.pid
    while name + ':out_2' not in port_list():
        if player.poll() is not None or time.monotonic() > deadline:
            return player
        time.sleep(0.1)
    for out, dest in (('out_1', 'lum:audio_in_1'), ('out_2', 'lum:audio_in_2'),
                      ('out_1', rec + ':in_3'), ('out_2', rec + ':in_4')):
        subprocess.run(['jack_connect', '%s:%s' % (name, out), dest])
    return player


def read_more():
    global leftover
    with open(work + '/rec.raw', 'rb') as f:
        f.seek(len(channels[0]) * 16 + len(leftover))
        data = leftover + f.read()
    whole = len(data) // 16 * 16
    frames = array.array('f')
    frames.frombytes(data[:whole])
    leftover = data[whole:]
    for c in range(4):
        channels[c].extend(frames[c::4])


def next_burst(dry, start):
    """The first burst from start: its onset and where the silence after it begins, or None."""
    n = len(dry)
    onset = next((i for i in range(start, n) if abs(dry[i]) > QUIET), None)
    if onset is None:
        return None
    quiet_from = None
    for i in range(onset, n):
        if abs(dry[i]) > QUIET:
            quiet_from = None
        elif quiet_from is None:
            quiet_from = i
        elif i - quiet_from >= SILENCE:
            return onset, quiet_from
    return None


def rms(xs):
    return math.sqrt(sum(x * x for x in xs) / len(xs))


def measure(out, dry, onset):
    """The lag of the output behind the input, and the gains of 1000-sample windows at that lag, sorted."""
    span = range(onset, onset + 12000)
    best = max(range(0, 1000), key=lambda lag: sum(out[i + lag] * dry[i] for i in span[::8]))
    gains = []
    for start in range(span.start, span.stop, 1000):
        window = range(start, start + 1000)
        gains.append(20 * math.log10(max(rms([out[i + best] for i in window]), 1e-12)
                                     / max(rms([dry[i] for i in window]), 1e-12)))
    return best, sorted(gains)


searched, waiting_for = 0, 'the input to reach the recorder'
player = start_player()
try:
    while time.monotonic() < deadline:
        read_more()
        burst = next_burst(channels[2], searched)
        if burst is None:
            if player.poll() is not None:
                player = start_player()
            time.sleep(0.2)
            continue
        onset, end = burst
        searched = end
        # The player's second channel reaches the recorder last of its connections: the burst must be
        # there whole as well, or that connection came after the burst began.
        other = next_burst(channels[3], max(0, onset - SILENCE))
        if end - onset < BURST - 10 or other is None or abs(other[0] - onset) > 8 or abs(other[1] - end) > 8:
            waiting_for = 'a burst the recorder holds whole (the last had %d samples)' % (end - onset)
            continue
        results = [measure(channels[out], channels[dry], onset) for out, dry in ((0, 2), (1, 3))]
        # A period the loaded machine's JACK server dropped spoils a window, not the measure; but the
        # middle windows must agree, or the plug-in was still starting (silent, or fading its sound in).
        if not all(gains[len(gains) // 2] > -60 and gains[-3] - gains[2] < 0.5 for _, gains in results):
            waiting_for = 'the output to settle (window gains %s dB)' % ', '.join('%.1f' % g for g in results[0][1])
            continue
        ok = True
        for channel, (lag, gains) in enumerate(results):
            gain_db = gains[len(gains) // 2]
            good = lag == expected_delay and abs(gain_db - expected_db) < 0.1
            ok &= good
            print("%s: jalv output %d lags the input by %d samples (expected %d), gain %+.3f dB (expected %+.1f)"
                  % ("PASS" if good else "FAIL", channel + 1, lag, expected_delay, gain_db, expected_db))
            if not good:
                print("  burst at %d to %d of the recording, window gains %s dB"
                      % (onset, end, ', '.join('%.2f' % g for g in gains)))
        sys.exit(0 if ok else 1)
    print("FAIL: after %d s still waiting for %s" % (LIMIT, waiting_for))
    sys.exit(1)
finally:
    for p in players:
        p.kill()
        p.wait()
PY
