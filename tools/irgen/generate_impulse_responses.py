#!/usr/bin/env python3
"""Writes the built-in wall and diffusor impulse responses into src/resources/impulses.

Deterministic: every response has its own fixed seed and the noise comes from a small generator of our
own, so running this again gives the same bytes (up to the last bit of the platform's libm). The files
are committed; the build only embeds them.

Each room has two wall responses. A reflection's tap is placed early by the room's offset, so a wall
response's main peak must sit at that offset (offset x 48 samples) or the reflection would arrive off
its geometric delay. The two responses of a room share the peak (at most one sample apart) and differ
in brightness and in their diffuse tails, so that the wall filter's slow walk between them varies the
timbre without comb filtering. Everything is band-limited below 20 kHz because the engine resamples
with a Lagrange interpolator, which has no anti-alias filter.

Usage: tools/irgen/generate_impulse_responses.py [output folder]
"""

import cmath
import math
import os
import struct
import sys

SAMPLE_RATE = 48000
LENGTH = 512
KERNEL_HALF_WIDTH = 16  # samples of the band-limited peak either side of its centre
TAPER = 48  # the last samples fade to zero, so a response never ends on a step


class SplitMix64:
    """A tiny, fully specified generator: the same seed gives the same numbers everywhere."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFFFFFFFFFF

    def next_u64(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & 0xFFFFFFFFFFFFFFFF
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & 0xFFFFFFFFFFFFFFFF
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & 0xFFFFFFFFFFFFFFFF
        return z ^ (z >> 31)

    def uniform(self):
        """In (0, 1)."""
        return ((self.next_u64() >> 11) + 0.5) / float(1 << 53)

    def gauss(self):
        u1, u2 = self.uniform(), self.uniform()
        return math.sqrt(-2.0 * math.log(u1)) * math.cos(2.0 * math.pi * u2)


def blackman(n, half_width):
    x = (n + half_width) / (2.0 * half_width)
    return 0.42 - 0.5 * math.cos(2.0 * math.pi * x) + 0.08 * math.cos(4.0 * math.pi * x)


def lowpass_kernel(cutoff_hz, half_width):
    """Windowed-sinc low-pass, centred, with a DC gain of exactly 1."""
    fc = cutoff_hz / SAMPLE_RATE
    taps = []
    for n in range(-half_width, half_width + 1):
        s = 2.0 * fc if n == 0 else math.sin(2.0 * math.pi * fc * n) / (math.pi * n)
        taps.append(s * blackman(n, half_width))
    total = sum(taps)
    return [t / total for t in taps]


def convolve_same(signal, kernel):
    half = len(kernel) // 2
    out = [0.0] * len(signal)
    for i in range(len(signal)):
        acc = 0.0
        for k, h in enumerate(kernel):
            j = i + half - k
            if 0 <= j < len(signal):
                acc += h * signal[j]
        out[i] = acc
    return out


def end_taper(samples):
    for i in range(TAPER):
        n = LENGTH - TAPER + i
        samples[n] *= 0.5 * (1.0 + math.cos(math.pi * (i + 1) / TAPER))
    return samples


def wall_response(peak, cutoff_hz, tail_ratio, decay_ms, tail_cutoff_hz, seed):
    """A band-limited positive peak at `peak` followed by a decaying, low-passed diffuse tail.

    tail_ratio is the tail's energy relative to the peak's; decay_ms the time the tail takes to fall by
    60 dB. The tail carries no DC, so the response's DC gain is that of the peak alone: 1."""
    samples = [0.0] * LENGTH
    kernel = lowpass_kernel(cutoff_hz, KERNEL_HALF_WIDTH)
    for k, h in enumerate(kernel):
        samples[peak - KERNEL_HALF_WIDTH + k] += h
    peak_energy = sum(h * h for h in kernel)

    rng = SplitMix64(seed)
    noise = [rng.gauss() for _ in range(LENGTH)]
    noise = convolve_same(noise, lowpass_kernel(tail_cutoff_hz, KERNEL_HALF_WIDTH))

    # The tail builds up over a millisecond after the peak, as scattered energy from the wall arrives.
    start = peak + 2
    attack = SAMPLE_RATE // 1000
    decay_per_sample = math.log(1000.0) / (decay_ms * 0.001 * SAMPLE_RATE)
    envelope = [0.0] * LENGTH
    for n in range(start, LENGTH - TAPER):
        t = n - start
        envelope[n] = min(1.0, (t + 1) / attack) * math.exp(-decay_per_sample * t)
    tail = [e * v for e, v in zip(envelope, noise)]
    mean = sum(tail) / sum(envelope)
    tail = [t - e * mean for t, e in zip(tail, envelope)]
    scale = math.sqrt(tail_ratio * peak_energy / sum(t * t for t in tail))
    return [s + scale * t for s, t in zip(samples, tail)]


def fft(values):
    """Radix-2 transform of a list of complex numbers (the length a power of two)."""
    n = len(values)
    if n == 1:
        return list(values)
    even, odd = fft(values[0::2]), fft(values[1::2])
    twiddled = [cmath.exp(-2j * math.pi * k / n) * odd[k] for k in range(n // 2)]
    return [even[k] + twiddled[k] for k in range(n // 2)] + [even[k] - twiddled[k] for k in range(n // 2)]


def inverse_fft(spectrum):
    n = len(spectrum)
    return [c.conjugate() / n for c in fft([c.conjugate() for c in spectrum])]


def diffusor_response(seed):
    """Dense, near-flat magnitude up to 18 kHz, its energy in the first 5 ms; unit energy.

    Starts from decaying noise and alternately imposes the flat magnitude (keeping the phase) and the
    decaying envelope, which settles on a response that satisfies both closely."""
    def target(k):
        f = min(k, LENGTH - k) * SAMPLE_RATE / LENGTH
        if f <= 18000.0:
            return 1.0
        if f >= 21000.0:
            return 0.0
        return 0.5 * (1.0 + math.cos(math.pi * (f - 18000.0) / 3000.0))

    magnitude = [target(k) for k in range(LENGTH)]
    # Even for 3 ms, then falling by 60 dB in another 10 ms. (A fast decay from the first sample would
    # let the iteration settle on a plain impulse, which is flat but diffuses nothing.)
    dense = 3 * SAMPLE_RATE // 1000
    envelope = [1.0 if n < dense else math.exp(-(n - dense) / (0.0015 * SAMPLE_RATE)) for n in range(LENGTH)]

    rng = SplitMix64(seed)
    samples = [rng.gauss() * e for e in envelope]
    for _ in range(60):
        spectrum = fft([complex(s) for s in samples])
        spectrum = [m * (c / abs(c) if abs(c) > 1e-12 else 1.0) for m, c in zip(magnitude, spectrum)]
        samples = [c.real * e for c, e in zip(inverse_fft(spectrum), envelope)]

    samples = end_taper(samples)
    energy = math.sqrt(sum(s * s for s in samples))
    return [s / energy for s in samples]


def ixml(title, note):
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        "<BWFXML>\n"
        "  <IXML_VERSION>1.61</IXML_VERSION>\n"
        "  <PROJECT>Lumaris 2</PROJECT>\n"
        f"  <NOTE>{note}</NOTE>\n"
        "  <ASWG>\n"
        f"    <fxName>{title}</fxName>\n"
        "    <isDesigned>true</isDesigned>\n"
        "  </ASWG>\n"
        "</BWFXML>\n"
    ).encode("utf-8")


def chunk(name, payload):
    data = name.encode("ascii") + struct.pack("<I", len(payload)) + payload
    return data + (b"\0" if len(payload) % 2 else b"")


def wav_bytes(samples, title, note):
    """Mono 32-bit float at 48 kHz: JUNK, a two-byte version chunk and an 18-byte fmt chunk before the
    data, iXML after it."""
    assert len(samples) == LENGTH
    fmt = struct.pack("<HHIIHHH", 3, 1, SAMPLE_RATE, SAMPLE_RATE * 4, 4, 32, 0)
    body = b"WAVE"
    body += chunk("JUNK", bytes(28))
    body += chunk("lmvr", struct.pack("<H", 1))
    body += chunk("fmt ", fmt)
    body += chunk("data", struct.pack(f"<{LENGTH}f", *samples))
    body += chunk("iXML", ixml(title, note))
    return b"RIFF" + struct.pack("<I", len(body)) + body


# Room, first and second peak sample (offset x 48 kHz, at most one sample apart), brightness of each
# response (Hz), tail energy relative to the peak's, tail decay (ms), tail brightness (Hz). Stone rooms are bright with long
# tails; the studio-like rooms are darker and drier.
ROOMS = [
    ("ConcertHallA", 98, 97, 14000, 11000, 0.25, 9.0, 9000),
    ("ConcertHallB", 22, 21, 13500, 10500, 0.25, 9.0, 8500),
    ("ScoringStageA", 81, 82, 12000, 9500, 0.10, 4.5, 7000),
    ("ScoringStageB", 79, 80, 12500, 10000, 0.12, 5.5, 7500),
    ("Studio", 80, 81, 11000, 8500, 0.05, 3.0, 6000),
    ("Chamber", 81, 80, 15000, 12000, 0.30, 7.5, 10000),
    ("Opera", 76, 75, 12000, 9500, 0.22, 8.0, 8000),
    ("Church", 76, 77, 16000, 14000, 0.40, 10.5, 12000),
    ("Cathedral", 80, 79, 16000, 14500, 0.45, 11.0, 13000),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_out = os.path.join(here, "..", "..", "src", "resources", "impulses")
    out_dir = os.path.normpath(sys.argv[1] if len(sys.argv) > 1 else default_out)
    os.makedirs(out_dir, exist_ok=True)

    files = []
    for index, (room, p1, p2, bright1, bright2, level, decay, tail) in enumerate(ROOMS):
        seed = 0x4C4D0000 + 16 * index
        for which, peak, bright, tail_level, tail_seed in (
            (1, p1, bright1, level, seed + 1),
            (2, p2, bright2, level * 1.25, seed + 2),
        ):
            samples = wall_response(peak, bright, tail_level, decay, tail, tail_seed)
            largest = max(range(LENGTH), key=lambda n: abs(samples[n]))
            assert largest == peak and samples[peak] > 0.0, (room, which, largest)
            name = f"{room}_{which}"
            files.append((name, samples, f"Wall response {which} of {room}"))

    for which, seed in ((1, 0x44494601), (2, 0x44494602)):
        files.append((f"Diffusor_{which}", diffusor_response(seed), "Diffusor"))

    for name, samples, note in files:
        with open(os.path.join(out_dir, name + ".wav"), "wb") as f:
            f.write(wav_bytes(samples, name, note))
    print(f"wrote {len(files)} responses to {out_dir}")


if __name__ == "__main__":
    main()
