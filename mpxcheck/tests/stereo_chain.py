#!/usr/bin/env python3
"""Passes multiplex WAV files through a numpy model of a stereo chain, or predicts what it does.

The chain (coder input, MPX link, transmitter, monitor receiver) is one linear filter on the
composite signal. Below 20 kHz (the audio band and the pilot) it is flat; from 22 kHz up it has

    H(f) = gain * (1 + tilt * (f - 38 kHz) / 15 kHz) * exp(j * (phase - 2*pi*(f - 38 kHz)*delay))

and a raised-cosine blend between the two. `phase` turns the 38 kHz subcarrier against twice the
pilot's phase, `gain` scales the difference signal, `tilt` makes the response fall across the
stereo subband (23-53 kHz), and `delay` holds the difference signal's envelope back against the
sum signal, which turns the decoded difference signal by 2*pi*f*delay at a tone of f Hz.

    stereo_chain.py pass --out REC.wav [chain options] IN.wav [IN.wav ...]
        takes each file's last channel (the composite), filters it, joins the files one after
        another, takes it with a recorder whose clock runs --clock-ppm fast (more samples a
        second than it claims, so every frequency reads low by that share) and adds the
        recording's noise; writes a one-channel file.
    stereo_chain.py predict --tone-hz F [chain options] [--phase-correction R --amplitude-correction A]
        prints, as JSON, what a decoder locked to the pilot makes of a Left tone at F Hz that a
        generator wrote with these Settings corrections, after this chain: the subcarrier phase,
        the difference gain error, the separation, and the separation the best corrections reach.
"""
import argparse
import json
import struct
import sys

import numpy as np

from make_mpx import fmt_chunk, quantise, wave_bytes, PCM_TAG

PILOT_HZ = 19000.0
CARRIER_HZ = 2 * PILOT_HZ
FLAT_BELOW_HZ = 20000.0
SHAPED_ABOVE_HZ = 22000.0
TILT_SPAN_HZ = 15000.0


def response(f, chain):
    """The chain's complex response at frequencies f (Hz, non-negative)."""
    f = np.asarray(f, dtype=float)
    blend = np.clip((f - FLAT_BELOW_HZ) / (SHAPED_ABOVE_HZ - FLAT_BELOW_HZ), 0.0, 1.0)
    blend = 0.5 - 0.5 * np.cos(np.pi * blend)
    offset = f - CARRIER_HZ
    shaped = (chain.gain * (1 + chain.tilt * offset / TILT_SPAN_HZ)
              * np.exp(1j * (np.deg2rad(chain.phase_deg) - 2 * np.pi * offset * chain.delay_us * 1e-6)))
    return (1 - blend) + blend * shaped


def read_wav(path):
    """Channels of a PCM or float WAV file as floats, 1.0 = full scale, and the sample rate."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise SystemExit(f"{path}: not a RIFF WAVE file")
    at = 12
    fmt = None
    while at + 8 <= len(data):
        chunk, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        if chunk == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif chunk == b"data":
            break
        at += 8 + size + (size & 1)
    tag, channels, rate, _, _, bits = fmt
    if tag == PCM_TAG and bits == 24:
        raw = np.frombuffer(body[:len(body) // 3 * 3], dtype=np.uint8).reshape(-1, 3)
        codes = (raw[:, 0].astype(np.int32) | (raw[:, 1].astype(np.int32) << 8)
                 | (raw[:, 2].astype(np.int8).astype(np.int32) << 16))
        samples = codes / 2.0 ** 23
    elif tag == PCM_TAG:
        samples = np.frombuffer(body, dtype={16: "<i2", 32: "<i4"}[bits]) / 2.0 ** (bits - 1)
    else:
        samples = np.frombuffer(body, dtype="<f4").astype(float)
    frames = len(samples) // channels
    return samples[:frames * channels].reshape(frames, channels).T, rate


def pass_through(composite, rate, chain):
    """The composite after the chain. The filter is applied over the whole file at once (its
    impulse response is a fraction of a millisecond, far shorter than the silence around a tone)."""
    spectrum = np.fft.rfft(composite)
    f = np.fft.rfftfreq(len(composite), 1.0 / rate)
    return np.fft.irfft(spectrum * response(f, chain), len(composite))


def fast_clock(signal, ppm):
    """The signal as a recorder whose clock runs ppm fast takes it: the same time in
    round(N * (1 + ppm/1e6)) samples, band-limited (the spectrum zero-padded)."""
    count = len(signal)
    longer = int(round(count * (1 + ppm * 1e-6)))
    spectrum = np.fft.rfft(signal)
    padded = np.zeros(longer // 2 + 1, dtype=complex)
    kept = min(len(spectrum), len(padded))
    padded[:kept] = spectrum[:kept]
    return np.fft.irfft(padded, longer) * (longer / count)


def decode_left_tone(tone_hz, chain, phase_correction, amplitude_correction):
    """Decoder outputs for a Left tone of unit sum: the generator's subcarrier is
    amplitude_correction * sin(2*w_p*t + phase_correction); the receiver regenerates its 38 kHz
    reference by doubling the phase of the pilot it receives."""
    s = 1.0  # the sum (L+R)/2 and the difference (L-R)/2 of a Left tone, as phasors at tone_hz
    carrier = amplitude_correction * np.exp(1j * phase_correction)
    # d(t)*sin(wc*t + p): the upper sideband carries (-j/2)*e^(jp)*d, the lower (-j/2)*e^(jp)*conj(d).
    upper = response(CARRIER_HZ + tone_hz, chain) * (-0.5j) * carrier * s
    lower = response(CARRIER_HZ - tone_hz, chain) * (-0.5j) * carrier * np.conj(s)
    pilot_turn = np.angle(response(PILOT_HZ, chain))
    reference = np.exp(2j * pilot_turn)
    difference = 1j * np.conj(reference) * upper - 1j * reference * np.conj(lower)
    sum_ = response(tone_hz, chain) * s
    return sum_ + difference, sum_ - difference, upper, lower, sum_


def separation_db(left, right):
    return float(20 * np.log10(abs(left) / max(abs(right), 1e-15)))


def predict(args, chain):
    left, right, upper, lower, sum_ = decode_left_tone(
        args.tone_hz, chain, args.phase_correction, args.amplitude_correction)
    reference = np.exp(2j * np.angle(response(PILOT_HZ, chain)))
    phase = 0.5 * np.angle(-upper * lower * np.conj(reference) ** 2)
    gain = (abs(upper) + abs(lower)) / abs(sum_)
    # The best a subcarrier phase and gain can do: search them, on a grid fine enough for 0.01 dB.
    phases, amplitudes = np.meshgrid(
        args.phase_correction - phase + np.deg2rad(np.linspace(-2, 2, 801)),
        args.amplitude_correction / gain * np.linspace(0.98, 1.02, 801))
    l, r, *_ = decode_left_tone(args.tone_hz, chain, phases, amplitudes)
    best = np.max(20 * np.log10(np.abs(l) / np.maximum(np.abs(r), 1e-15)))
    return {
        "subcarrier_phase_deg": float(np.rad2deg(phase)),
        "difference_gain_error_percent": float((gain - 1) * 100),
        "separation_db": separation_db(left, right),
        "best_separation_db": float(best),
        "difference_lag_deg": float(360 * args.tone_hz * chain.delay_us * 1e-6),
        # The decoder's phasors at the tone and its two sidebands: [real, imaginary].
        "sum": [float(sum_.real), float(sum_.imag)],
        "upper": [float(upper.real), float(upper.imag)],
        "lower": [float(lower.real), float(lower.imag)],
    }


def chain_options(p):
    p.add_argument("--phase-deg", type=float, default=0.0, help="subcarrier turn, degrees")
    p.add_argument("--gain", type=float, default=1.0, help="difference signal gain")
    p.add_argument("--tilt", type=float, default=0.0, help="relative gain change per 15 kHz")
    p.add_argument("--delay-us", type=float, default=0.0, help="difference envelope delay")


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = p.add_subparsers(dest="command", required=True)
    run = sub.add_parser("pass")
    chain_options(run)
    run.add_argument("--out", required=True)
    run.add_argument("--noise", type=float, default=5e-5, help="recording noise rms, 1 = full scale")
    run.add_argument("--format", default="pcm24", choices=["pcm24", "float"])
    run.add_argument("--seed", type=int, default=1)
    run.add_argument("--clock-ppm", type=float, default=0.0, help="recorder clock fast by, ppm")
    run.add_argument("inputs", nargs="+")
    guess = sub.add_parser("predict")
    chain_options(guess)
    guess.add_argument("--tone-hz", type=float, required=True)
    guess.add_argument("--phase-correction", type=float, default=0.0, help="radians")
    guess.add_argument("--amplitude-correction", type=float, default=1.0)
    args = p.parse_args()

    if args.command == "predict":
        print(json.dumps(predict(args, args)))
        return 0
    rng = np.random.default_rng(args.seed)
    parts = []
    rate = None
    for path in args.inputs:
        channels, file_rate = read_wav(path)
        if rate not in (None, file_rate):
            raise SystemExit(f"{path}: sample rate {file_rate}, the others have {rate}")
        rate = file_rate
        parts.append(pass_through(channels[-1], rate, args))
    recording = np.concatenate(parts)
    if args.clock_ppm != 0:
        recording = fast_clock(recording, args.clock_ppm)
    recording = recording + rng.normal(0.0, args.noise, len(recording))
    data, bits, tag = quantise([recording], args.format, rng)
    with open(args.out, "wb") as out:
        out.write(wave_bytes("wav", fmt_chunk("wav", tag, 1, rate, bits), data))
    return 0


if __name__ == "__main__":
    sys.exit(main())
