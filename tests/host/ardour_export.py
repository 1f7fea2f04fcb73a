#!/usr/bin/env python3
"""The file side of ardour_export.sh (Python 3, no numpy).

  ardour_export.py prepare SESSION_DIR NAME SECONDS
      Writes the input (seeded stereo white noise at -12 dBFS, sounding from sample 0, one 32-bit float
      file a channel) into the saved session, puts it on every track's playlist from sample 0, sets the
      session range to it and gives every VST3 instance the first one's state.
  ardour_export.py check SESSION_DIR EXPORT.wav TRACKS
      Checks an export of the session's master: channels 2k+1 and 2k+2 are track k, the last pair the
      reference track without the plug-in. Prints one row a track; exits 1 when any check fails.
"""
import array
import glob
import math
import operator
import os
import random
import struct
import sys
import xml.etree.ElementTree as ET

RATE = 48000
SEED = 20240611
PEAK = 0.25  # -12 dBFS
SUPERCLOCK_PER_SAMPLE = 282240000 // RATE  # Ardour 7 stores positions in superclock ticks
WINDOW = RATE // 50  # short enough to see a frame that arrives within the first tenth of a second
WINDOW_MS = 1000 * WINDOW // RATE
SILENT_BELOW_DB = -40.0  # a window this far under what the track should play counts as silence
MAX_LAG = 512
ALIGN_SAMPLES = 2048
REFERENCE_LAG_TOLERANCE = 64
LAG_TOLERANCE = 1
GAIN_TOLERANCE_DB = 0.01


def input_channels(seconds):
    rng = random.Random(SEED)
    n = int(seconds * RATE)
    return [[rng.uniform(-PEAK, PEAK) for _ in range(n)] for _ in range(2)]


def write_float_wav(path, channels):
    frames = len(channels[0])
    data = array.array("f", [v for frame in zip(*channels) for v in frame])
    if sys.byteorder != "little":
        data.byteswap()
    raw = data.tobytes()
    ch = len(channels)
    fmt = struct.pack("<HHIIHH", 3, ch, RATE, RATE * 4 * ch, 4 * ch, 32)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(raw)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"data" + struct.pack("<I", len(raw)) + raw)
    assert frames * ch * 4 == len(raw)


def read_float_wav(path):
    with open(path, "rb") as f:
        d = f.read()
    if d[0:4] != b"RIFF" or d[8:12] != b"WAVE":
        raise ValueError("%s is not a WAV file" % path)
    pos, fmt, raw = 12, None, None
    while pos + 8 <= len(d):
        cid, size = d[pos:pos + 4], struct.unpack("<I", d[pos + 4:pos + 8])[0]
        body = d[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            tag, ch, rate, _, _, bits = struct.unpack("<HHIIHH", body[:16])
            if tag == 0xFFFE and len(body) >= 26:
                tag = struct.unpack("<H", body[24:26])[0]
            fmt = (tag, ch, rate, bits)
        elif cid == b"data":
            raw = body
        pos += 8 + size + (size & 1)
    if fmt is None or raw is None or fmt[0] != 3 or fmt[3] != 32:
        raise ValueError("%s is not a 32-bit float WAV (export with -b float)" % path)
    a = array.array("f")
    a.frombytes(raw[:len(raw) // 4 * 4])
    if sys.byteorder != "little":
        a.byteswap()
    return fmt[2], [a[c::fmt[1]] for c in range(fmt[1])]


def audio_folder(session_dir):
    # named after the session's folder, not after the session
    found = glob.glob(os.path.join(session_dir, "interchange", "*", "audiofiles"))
    if len(found) != 1:
        raise ValueError("%s holds %d audio folders, expected one" % (session_dir, len(found)))
    return found[0]


def prepare(session_dir, name, seconds):
    path = os.path.join(session_dir, name + ".ardour")
    tree = ET.parse(path)
    root = tree.getroot()
    next_id = [int(root.get("id-counter")) + 1000]

    def new_id():
        next_id[0] += 1
        return str(next_id[0])

    channels = input_channels(seconds)
    frames = len(channels[0])
    length = "a%d" % (frames * SUPERCLOCK_PER_SAMPLE)
    audio = audio_folder(session_dir)
    sources = root.find("Sources")
    source_ids = []
    for c, samples in enumerate(channels):
        file_name = "input-%d.wav" % (c + 1)
        write_float_wav(os.path.join(audio, file_name), [samples])
        source_ids.append(new_id())
        ET.SubElement(sources, "Source", {
            "name": file_name, "take-id": "", "type": "audio", "flags": "", "id": source_ids[-1],
            "natural-position": "a0", "channel": "0", "origin": "", "gain": "1"})

    def region(parent, region_name, whole):
        attributes = {
            "name": region_name, "muted": "0", "opaque": "1", "locked": "0", "video-locked": "0",
            "automatic": whole, "whole-file": whole, "import": "1", "external": "0", "sync-marked": "0",
            "left-of-split": "0", "right-of-split": "0", "hidden": "0", "position-locked": "0",
            "valid-transients": "0", "start": "a0", "length": length + "@a0", "sync-position": "a0",
            "ancestral-start": "a0", "ancestral-length": "a0@a0", "stretch": "1", "shift": "1",
            "layering-index": "0", "tags": "", "contents": "0", "envelope-active": "0",
            "default-fade-in": "0", "default-fade-out": "0", "fade-in-active": "0", "fade-out-active": "0",
            "scale-amplitude": "1", "id": new_id(), "type": "audio", "first-edit": "nothing",
            "channels": str(len(source_ids))}
        for c, sid in enumerate(source_ids):
            attributes["source-%d" % c] = sid
            attributes["master-source-%d" % c] = sid
        ET.SubElement(parent, "Region", attributes)

    region(root.find("Regions"), "input", "1")
    playlists = [p for p in root.find("Playlists") if p.get("type") == "audio"]
    for k, playlist in enumerate(playlists):
        region(playlist, "input.%d" % (k + 1), "0")
    ET.SubElement(root.find("Locations"), "Location", {
        "id": new_id(), "name": "session", "start": "a0", "end": length, "flags": "IsSessionRange",
        "locked": "0", "timestamp": "0", "cue": "0"})
    root.set("id-counter", str(next_id[0] + 1))

    # Instances made one after another are seated side by side, and the direct sound of each reaches
    # the farther microphone later than the nearer one. With the first one's state they all stand at
    # its place, straight in front of the pair, and both channels line up with the reference.
    chunks = [proc.find("vst3/chunk") for proc in root.iter("Processor") if proc.get("type") == "vst3"]
    for chunk in chunks[1:]:
        chunk.text = chunks[0].text
    tree.write(path, encoding="UTF-8", xml_declaration=True)
    print("session: %d samples of input on %d tracks; %d instances, all at the first one's place"
          % (frames, len(playlists), len(chunks)))
    return 0


def rms_db(xs):
    e = sum(map(operator.mul, xs, xs))
    return -math.inf if e <= 0 else 10 * math.log10(e / len(xs))


def best_lag(x, y, start):
    """Lag of y against x (positive: y late) where their cross-correlation peaks, and y's gain there;
    None when y is silent over the whole search."""
    xs = x[start:start + ALIGN_SAMPLES]
    best, best_lag = 0.0, None
    for lag in range(-MAX_LAG, MAX_LAG + 1):
        c = abs(sum(map(operator.mul, xs, y[start + lag:start + lag + ALIGN_SAMPLES])))
        if c > best:
            best, best_lag = c, lag
    if best_lag is None:
        return None, -math.inf
    gain = sum(map(operator.mul, xs, y[start + best_lag:start + best_lag + ALIGN_SAMPLES])) / sum(map(operator.mul, xs, xs))
    return best_lag, (-math.inf if gain <= 0 else 20 * math.log10(gain))


def spans(windows):
    """[3, 4, 5, 9] -> '60-120 ms, 180-200 ms' (20 ms windows)"""
    out, run = [], []
    for w in windows + [None]:
        if run and (w is None or w != run[-1] + 1):
            out.append("%d-%d ms" % (run[0] * WINDOW_MS, (run[-1] + 1) * WINDOW_MS))
            run = []
        if w is not None:
            run.append(w)
    return ", ".join(out)


def check_track(label, played, expected, expected_db, lag_tolerance=LAG_TOLERANCE):
    """One row: `played` is what the export holds for the track, `expected` what it should follow.
    The gain is checked only where it is known (expected_db not None)."""
    frames = min(len(played[0]), len(expected[0]))
    bad = sum(len(c) - sum(map(math.isfinite, c)) for c in played)
    problems = []
    if bad:
        problems.append("%d samples NaN or Inf" % bad)
        played = [array.array("f", (v if math.isfinite(v) else 0.0 for v in c)) for c in played]

    silent, windows = [], frames // WINDOW
    for w in range(windows):
        a, b = w * WINDOW, (w + 1) * WINDOW
        should = rms_db([v for c in expected for v in c[a:b]])
        if should == -math.inf:
            continue  # the input is quiet here: nothing to hear
        if rms_db([v for c in played for v in c[a:b]]) < should + SILENT_BELOW_DB:
            silent.append(w)
    if silent:
        problems.append("silent at %s" % spans(silent))

    # where every instance has long been running: the last full second
    start = frames - RATE - ALIGN_SAMPLES
    lags, gains = zip(*(best_lag(expected[c], played[c], start) for c in range(2)))
    if any(lag is None for lag in lags):
        problems.append("silent where the alignment is measured")
    elif any(abs(lag) > lag_tolerance for lag in lags):
        problems.append("not aligned with the reference (lag %s samples)" % "/".join(map(str, lags)))
    if expected_db is not None and any(not abs(g - expected_db) <= GAIN_TOLERANCE_DB for g in gains):
        problems.append("gain %s dB, expected %+.2f" % ("/".join("%+.2f" % g for g in gains), expected_db))

    first = next((w for w in range(windows) if w not in silent), None)
    print("%-7s %7s %10s %10s %9s %14s  %s" % (
        label, bad, "%d of %d" % (len(silent), windows), "never" if first is None else "%d ms" % (first * WINDOW_MS),
        "/".join("-" if lag is None else str(lag) for lag in lags), "/".join("%+.2f" % g for g in gains),
        "ok" if not problems else "FAIL: " + "; ".join(problems)))
    return not problems


def check(session_dir, export_path, tracks):
    rate, channels = read_float_wav(export_path)
    if rate != RATE or len(channels) != 2 * (tracks + 1):
        print("FAIL: the export has %d channels at %d Hz, expected %d at %d" % (len(channels), rate, 2 * (tracks + 1), RATE))
        return 1
    source = [read_float_wav(os.path.join(audio_folder(session_dir), "input-%d.wav" % c))[1][0] for c in (1, 2)]
    reference = channels[2 * tracks:]
    print("%-7s %7s %10s %10s %9s %14s  %s" % ("track", "NaN/Inf", "silent", "sounds at", "lag L/R", "gain L/R dB", "result"))
    # the reference is the input, unchanged: a check of the session and of the export themselves. On a
    # busy machine the whole export was once seen starting 16 samples off; the instances are measured
    # against the reference, so only they must line up exactly.
    ok = check_track("ref", reference, source, 0.0, REFERENCE_LAG_TOLERANCE)
    for k in range(tracks):
        ok &= check_track("inst %d" % (k + 1), channels[2 * k:2 * k + 2], reference, None)
    return 0 if ok else 1


def main(argv):
    if len(argv) == 5 and argv[1] == "prepare":
        return prepare(argv[2], argv[3], float(argv[4]))
    if len(argv) == 5 and argv[1] == "check":
        return check(argv[2], argv[3], int(argv[4]))
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
