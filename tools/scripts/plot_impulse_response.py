#!/usr/bin/python3
"""Draws an instance's impulse response, as the test host writes it (--write-impulse-response: one line
a sample, time in ms, left, right), to a PNG: both output channels over time, direct sound first.

Usage: plot_impulse_response.py <response.txt> <out.png> [--until-ms 120]
"""
import argparse

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("response")
    parser.add_argument("out")
    parser.add_argument("--until-ms", type=float, default=120.0)
    args = parser.parse_args()

    data = np.loadtxt(args.response)
    time, channels = data[:, 0], (data[:, 1], data[:, 2])
    shown = time <= args.until_ms
    peak = max(np.abs(c[shown]).max() for c in channels)
    # The first reflection: the first sample after the direct sound's own few samples above -40 dB of it.
    direct_end = np.argmax(time > 1.0)
    later = np.abs(channels[0][direct_end:]) > peak * 0.01
    first_reflection_ms = time[direct_end + int(np.argmax(later))] if later.any() else None

    fig, axes = plt.subplots(2, 1, figsize=(9, 4.6), sharex=True, dpi=100)
    for axis, channel, name, colour in zip(axes, channels, ("Left", "Right"), ("#d9534f", "#5bc0de")):
        axis.vlines(time[shown], 0, channel[shown], colors=colour, linewidth=0.8)
        axis.axhline(0, color="#888888", linewidth=0.5)
        axis.set_ylim(-0.35 * peak, 1.08 * peak)
        axis.set_ylabel(name + " output")
        axis.grid(True, color="#dddddd", linewidth=0.5)
        axis.annotate("direct sound", xy=(0, channel[0]), xytext=(8, 0.8 * peak),
                      arrowprops=dict(arrowstyle="->", color="#444444"), fontsize=9)
        if first_reflection_ms is not None:
            index = np.argmax(time >= first_reflection_ms)
            axis.annotate("early reflections", xy=(first_reflection_ms, channel[index]),
                          xytext=(first_reflection_ms + 12, 0.45 * peak),
                          arrowprops=dict(arrowstyle="->", color="#444444"), fontsize=9)
    axes[-1].set_xlabel("time after the direct sound (ms)")
    axes[0].set_title("One instance's impulse response: Concert Hall A, the default source and microphones",
                      fontsize=10)
    axes[-1].set_xlim(-2, args.until_ms)
    fig.tight_layout()
    fig.savefig(args.out)
    print("wrote " + args.out)


if __name__ == "__main__":
    main()
