#!/usr/bin/env python3
"""Writes FM-stereo multiplex test files for mpxcheck's tests.

An independent model of the ITU-R BS.450 pilot-tone system, written with numpy and a hand-made
RIFF writer, so that mpxcheck is tested on files that no C++ code of this project wrote:

    composite = audio_share * [(L+R)/2 + gain * (L-R)/2 * sin(2*w_p*t + phase)]
                + pilot_level * sin(w_p*t) + residual * sin(2*w_p*t + phase)

with the subcarrier locked to twice the pilot frequency, as in every stereo coder.
"""
import argparse
import struct
import sys

import numpy as np

PCM_TAG = 0x0001
FLOAT_TAG = 0x0003
EXTENSIBLE_TAG = 0xFFFE
# KSDATAFORMAT_SUBTYPE_PCM / _IEEE_FLOAT: the format tag followed by the fixed GUID tail.
GUID_TAIL = bytes.fromhex("000000001000800000aa00389b71")


def tone_channels(args, t):
    """Left and right audio for the chosen mode: L, R, M (both), A (antiphase) or none."""
    tone = args.level * np.sin(2 * np.pi * args.tone_hz * t)
    zero = np.zeros_like(t)
    return {
        "L": (tone, zero),
        "R": (zero, tone),
        "M": (tone, tone),
        "A": (tone, -tone),
        "none": (zero, zero),
    }[args.mode]


def signal_channels(args, t):
    """The file's channels as floats, 1.0 = full scale."""
    pilot_w = 2 * np.pi * args.pilot_hz * t
    carrier = np.sin(2 * pilot_w + np.deg2rad(args.phase_deg))
    if args.layout == "calibration":
        return [args.calibration_level * carrier, args.calibration_level * np.sin(pilot_w)]
    if args.layout == "plain-tone":
        return [args.level * np.sin(2 * np.pi * args.tone_hz * t)] * args.channels
    if args.layout == "silence":
        return [np.zeros_like(t)] * args.channels
    left, right = tone_channels(args, t)
    sum_signal = (left + right) / 2
    difference = (left - right) / 2
    composite = (args.audio_share * (sum_signal + args.diff_gain * difference * carrier)
                 + args.pilot_level * np.sin(pilot_w) + args.residual * carrier)
    if args.layout == "mono":
        return [composite]
    return [args.audio_share * sum_signal, composite]  # the sum beside the composite


def band_limited_noise(rng, count, rate, low_hz, high_hz):
    """Gaussian noise with its spectrum cut to low_hz..high_hz (a rectangular FFT mask)."""
    spectrum = np.fft.rfft(rng.normal(0.0, 1.0, count))
    frequencies = np.fft.rfftfreq(count, 1.0 / rate)
    spectrum[(frequencies < low_hz) | (frequencies > high_hz)] = 0
    return np.fft.irfft(spectrum, count)


def power_channels(args, rate, rng):
    """One composite channel: the pilot plus stretches of band-limited noise, each scaled so that
    the stretch's mean square (pilot included) is exactly its MPX power. --segments lists the
    stretches as SECONDS:DBR, where 0 dBr is the mean square of a sine of peak 19/deviation
    (ITU-R BS.412)."""
    reference = 0.5 * (19.0 / args.deviation_khz) ** 2
    parts = []
    start = 0
    for segment in args.segments.split(","):
        seconds, dbr = (float(x) for x in segment.split(":"))
        count = int(round(seconds * rate))
        n = np.arange(start, start + count)
        pilot = args.pilot_level * np.sin(2 * np.pi * args.pilot_hz * n / rate)
        low_hz, high_hz = (float(x) for x in args.band.split(":"))
        noise = band_limited_noise(rng, count, rate, low_hz, high_hz)
        # Solve mean((a*noise + pilot)^2) = target for the noise's scale a.
        target = reference * 10 ** (dbr / 10)
        qa, qb, qc = np.mean(noise ** 2), 2 * np.mean(noise * pilot), np.mean(pilot ** 2) - target
        scale = (-qb + np.sqrt(qb * qb - 4 * qa * qc)) / (2 * qa)
        parts.append(scale * noise + pilot)
        start += count
    return [np.concatenate(parts)]


def tone_power_channels(args, rate):
    """The sum channel and the composite: the pilot plus a --tone-hz sine in the main channel
    (a tone in both channels alike), in stretches of --segments SECONDS:DBR. With whole seconds
    and whole-hertz frequencies every second holds whole cycles of both, so a second's mean
    square is exactly (pilot^2 + a^2)/2, and the tone's peak a is solved for the stretch's MPX
    power in closed form (0 dBr: the mean square of a sine of peak 19/deviation, ITU-R BS.412)."""
    reference = 0.5 * (19.0 / args.deviation_khz) ** 2
    sums = []
    composites = []
    start = 0
    for segment in args.segments.split(","):
        seconds, dbr = (float(x) for x in segment.split(":"))
        count = int(round(seconds * rate))
        t = np.arange(start, start + count) / rate
        peak = np.sqrt(2 * reference * 10 ** (dbr / 10) - args.pilot_level ** 2)
        tone = peak * np.sin(2 * np.pi * args.tone_hz * t)
        sums.append(tone)
        composites.append(tone + args.pilot_level * np.sin(2 * np.pi * args.pilot_hz * t))
        start += count
    return [np.concatenate(sums), np.concatenate(composites)]


def with_burst(args, channels, rate):
    """Appends --burst SECONDS:PEAK to the composite (last) channel: a 1 kHz sine of that peak
    without the pilot, as an overmodulating programme peak would be; other channels get zeros."""
    if not args.burst:
        return channels
    seconds, peak = (float(x) for x in args.burst.split(":"))
    n = np.arange(int(round(seconds * rate)))
    burst = peak * np.sin(2 * np.pi * 1000.0 * n / rate)
    return [np.concatenate([c, burst if i == len(channels) - 1 else np.zeros_like(burst)])
            for i, c in enumerate(channels)]


def with_calibration(args, channels, rate):
    """Appends --append-calibration SECONDS:PILOT:CARRIER to the composite (last) channel after
    0.25 s of silence: the 19 kHz pilot and the 38 kHz subcarrier (twice its phase) at those peaks,
    as a calibration file played in a set puts them; other channels get zeros."""
    if not args.append_calibration:
        return channels
    seconds, pilot_level, carrier_level = (float(x) for x in args.append_calibration.split(":"))
    gap = np.zeros(int(round(0.25 * rate)))
    n = np.arange(int(round(seconds * rate)))
    pilot_w = 2 * np.pi * args.pilot_hz * n / rate
    stretch = np.concatenate([gap, pilot_level * np.sin(pilot_w)
                              + carrier_level * np.sin(2 * pilot_w)])
    return [np.concatenate([c, stretch if i == len(channels) - 1 else np.zeros_like(stretch)])
            for i, c in enumerate(channels)]


def with_hum(args, channels, rate):
    """Adds a 50 Hz sine of peak --hum to the composite (last) channel, over the whole file."""
    if args.hum == 0:
        return channels
    hum = args.hum * np.sin(2 * np.pi * 50.0 * np.arange(len(channels[-1])) / rate)
    return channels[:-1] + [channels[-1] + hum]


def with_lead(args, channels, rate):
    """Pads the channels with silence, or with the pilot alone when --pilot-lead is given."""
    lead_in = int(round(args.lead_in * rate))
    lead_out = int(round(args.lead_out * rate))
    padded = []
    for index, channel in enumerate(channels):
        before = np.zeros(lead_in)
        after = np.zeros(lead_out)
        if args.pilot_lead and index == len(channels) - 1:
            n = np.arange(lead_in + len(channel) + lead_out)
            pilot = args.pilot_level * np.sin(2 * np.pi * args.pilot_hz * n / rate)
            before = pilot[:lead_in]
            after = pilot[lead_in + len(channel):]
        padded.append(np.concatenate([before, channel, after]))
    return padded


def quantise(channels, sample_format, rng):
    """Interleaved sample bytes; integers get triangular dither of +-1 LSB before rounding."""
    data = np.stack(channels, axis=1)
    if sample_format == "float":
        return data.astype("<f4").tobytes(), 32, FLOAT_TAG
    if sample_format == "double":
        return data.astype("<f8").tobytes(), 64, FLOAT_TAG
    bits = {"pcm8": 8, "pcm16": 16, "pcm24": 24, "pcm32": 32}[sample_format]
    scale = 2.0 ** (bits - 1)
    dither = rng.random(data.shape) - rng.random(data.shape)
    codes = np.clip(np.round(data * scale + dither), -scale, scale - 1).astype("<i8")
    if bits == 8:  # 8-bit WAV samples are unsigned, offset by 128
        return (codes + 128).astype("<u1").tobytes(), 8, PCM_TAG
    if bits == 24:
        raw = codes.astype("<i4").view(np.uint8).reshape(-1, 4)[:, :3]
        return raw.tobytes(), 24, PCM_TAG
    return codes.astype("<i2" if bits == 16 else "<i4").tobytes(), bits, PCM_TAG


def fmt_chunk(container, tag, channels, rate, bits):
    block_align = channels * bits // 8
    base = struct.pack("<HHIIHH", tag, channels, rate, rate * block_align, block_align, bits)
    if container != "wavex":
        return b"fmt " + struct.pack("<I", len(base)) + base
    mask = (1 << channels) - 1
    extension = struct.pack("<HHI", 22, bits, mask) + struct.pack("<H", tag) + GUID_TAIL
    body = struct.pack("<HHIIHH", EXTENSIBLE_TAG, channels, rate, rate * block_align,
                       block_align, bits) + extension
    return b"fmt " + struct.pack("<I", len(body)) + body


def wave_bytes(container, fmt, data):
    pad = b"\0" if len(data) % 2 else b""
    if container == "rf64":
        riff_size = 4 + (8 + 28) + len(fmt) + 8 + len(data) + len(pad)
        ds64 = b"ds64" + struct.pack("<IQQQI", 28, riff_size, len(data), 0, 0)
        return (b"RF64" + struct.pack("<I", 0xFFFFFFFF) + b"WAVE" + ds64 + fmt + b"data"
                + struct.pack("<I", 0xFFFFFFFF) + data + pad)
    body = b"WAVE" + fmt + b"data" + struct.pack("<I", len(data)) + data + pad
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--out", required=True)
    p.add_argument("--layout", default="stereo",
                   choices=["stereo", "mono", "calibration", "plain-tone", "silence", "power",
                            "tone-power"])
    p.add_argument("--mode", default="L", choices=["L", "R", "M", "A", "none"])
    p.add_argument("--rate", type=int, default=192000)
    p.add_argument("--format", default="pcm24", choices=["pcm8", "pcm16", "pcm24", "pcm32", "float", "double"])
    p.add_argument("--container", default="wav", choices=["wav", "wavex", "rf64"])
    p.add_argument("--seconds", type=float, default=1.5, help="length of the tone")
    p.add_argument("--lead-in", type=float, default=0.25)
    p.add_argument("--lead-out", type=float, default=0.25)
    p.add_argument("--pilot-lead", action="store_true", help="pilot alone before and after")
    p.add_argument("--tone-hz", type=float, default=1000.0)
    p.add_argument("--level", type=float, default=1.0, help="audio tone amplitude, 1 = full")
    p.add_argument("--audio-share", type=float, default=0.9)
    p.add_argument("--pilot-hz", type=float, default=19000.0)
    p.add_argument("--pilot-level", type=float, default=0.09)
    p.add_argument("--phase-deg", type=float, default=0.0, help="subcarrier phase error")
    p.add_argument("--diff-gain", type=float, default=1.0, help="difference signal gain")
    p.add_argument("--residual", type=float, default=0.0, help="unsuppressed 38 kHz carrier")
    p.add_argument("--calibration-level", type=float, default=0.5)
    p.add_argument("--channels", type=int, default=1, help="for plain-tone and silence")
    p.add_argument("--noise", type=float, default=0.0, help="white noise rms, 1 = full scale")
    p.add_argument("--spike", type=float, default=0.0,
                   help="one sample of this value in the last channel, mid-way through the lead-in")
    p.add_argument("--spike-samples", type=int, default=1, help="the spike's length in samples")
    p.add_argument("--peak-dbfs", type=float, default=None,
                   help="scale the file so that its largest magnitude lies at this level (1.0 = "
                        "0 dBFS; above 0, an integer format holds the samples beyond at its "
                        "largest and smallest codes, as a recorder overloaded by that much)")
    p.add_argument("--clip", action="store_true",
                   help="hold a float file within +-1.0, as a float recorder that clips")
    p.add_argument("--segments", default="2:0",
                   help="for --layout power and tone-power: SECONDS:DBR stretches, comma-separated")
    p.add_argument("--band", default="20:15000",
                   help="for --layout power: LOW:HIGH Hz of the noise (15 kHz: the audio band)")
    p.add_argument("--append-calibration", default="",
                   help="SECONDS:PILOT:CARRIER stretch of 19 kHz and 38 kHz after the file")
    p.add_argument("--hum", type=float, default=0.0, help="50 Hz hum of this peak, whole file")
    p.add_argument("--deviation-khz", type=float, default=75.0, help="deviation of full scale")
    p.add_argument("--burst", default="", help="SECONDS:PEAK sine burst after the tone")
    p.add_argument("--truncate", type=float, default=1.0, help="keep this fraction of the file")
    p.add_argument("--seed", type=int, default=1)
    args = p.parse_args()

    rng = np.random.default_rng(args.seed)
    t = np.arange(int(round(args.seconds * args.rate))) / args.rate
    if args.layout == "power":
        channels = power_channels(args, args.rate, rng)
    elif args.layout == "tone-power":
        channels = tone_power_channels(args, args.rate)
    else:
        channels = with_lead(args, with_burst(args, signal_channels(args, t), args.rate),
                             args.rate)
        channels = with_hum(args, with_calibration(args, channels, args.rate), args.rate)
    if args.noise > 0:
        channels = [c + rng.normal(0.0, args.noise, len(c)) for c in channels]
    if args.spike != 0:
        at = int(round(args.lead_in * args.rate / 2))
        channels[-1][at:at + args.spike_samples] = args.spike
    if args.peak_dbfs is not None:
        # One gain for every channel, so that the largest magnitude of all lies at that level.
        gain = 10 ** (args.peak_dbfs / 20) / max(np.max(np.abs(c)) for c in channels)
        channels = [gain * c for c in channels]
    if args.clip:
        channels = [np.clip(c, -1.0, 1.0) for c in channels]
    data, bits, tag = quantise(channels, args.format, rng)
    fmt = fmt_chunk(args.container, tag, len(channels), args.rate, bits)
    content = wave_bytes(args.container, fmt, data)
    content = content[:int(len(content) * args.truncate)]
    with open(args.out, "wb") as out:
        out.write(content)
    return 0


if __name__ == "__main__":
    sys.exit(main())
