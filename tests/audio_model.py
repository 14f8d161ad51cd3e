#!/usr/bin/env python3
"""The expected samples of one second of an mpxset audio file, made independently of mpxset.

usage: audio_model.py MODE LEVEL_PERCENT FREQUENCY_HZ RATE_HZ OUT

MODE is L (left only), R (right only), M (L = R), A (L = -R) or S (silence). OUT receives RATE_HZ
frames of two little-endian int32 samples (left, right): the sine's peak is LEVEL_PERCENT of the
generator's full scale, 8388352, rounded half away from zero and held within full scale.
"""
import sys

import numpy as np

FULL_SCALE = 8388352.0


def main():
    mode, level, hz, rate, out = sys.argv[1:6]
    level, hz, rate = float(level), float(hz), int(rate)
    n = np.arange(rate, dtype=np.float64)
    tone = level / 100.0 * FULL_SCALE * np.sin(2.0 * np.pi * hz * n / rate)
    tone = np.clip(tone, -FULL_SCALE, FULL_SCALE)
    tone = np.sign(tone) * np.floor(np.abs(tone) + 0.5)
    zero = np.zeros(rate)
    left, right = {
        "L": (tone, zero),
        "R": (zero, tone),
        "M": (tone, tone),
        "A": (tone, -tone),
        "S": (zero, zero),
    }[mode]
    frames = np.stack([left, right], axis=1).astype("<i4")
    frames.tofile(out)


if __name__ == "__main__":
    main()
