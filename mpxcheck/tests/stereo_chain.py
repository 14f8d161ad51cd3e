#!/usr/bin/env python3
"""Passes multiplex WAV files through a numpy model of a stereo chain, or predicts what it does.

The chain (coder input, MPX link, transmitter, monitor receiver) is one linear filter on the
composite signal. Below 20 kHz (the audio band and the pilot) it is flat; from 22 kHz up it has

    H(f) = gain * (1 + tilt * (f - 38 kHz) / 15 kHz) * exp(j * (phase - 2*pi*(f - 38 kHz)*delay))

and a raised-cosine blend between the two. `phase` turns the 38 kHz subcarrier against twice the
pilot's phase, `gain` scales the difference signal, `tilt` makes the response fall across the
stereo subband (23-53 kHz), and `delay` holds the difference signal's envelope back against the
sum signal, which turns the decoded difference signal by 2*pi*f*delay at a tone of f Hz. Before
the filter, `leak` and `leak_quadrature` put that share of the sum signal (the composite below
17 kHz) onto the subcarrier, in phase with twice the pilot's phase (sin) and in quadrature (cos),
as a coder whose matrix lets the sum through to its modulator would.

    stereo_chain.py pass --out REC.wav [chain options] IN.wav [IN.wav ...]
        takes each file's last channel (the composite), filters it, joins the files one after
        another, takes it with a recorder whose clock runs --clock-ppm fast (more samples a
        second than it claims, so every frequency reads low by that share) and adds the
        recording's noise; writes a one-channel file.
    stereo_chain.py predict --tone-hz F [chain options] [--phase-correction R --amplitude-correction A]
        prints, as JSON, what a decoder locked to the pilot makes of a Left tone at F Hz that a
        generator wrote with these Settings corrections, after this chain: the subcarrier phase,
        the difference gain error, the separation, and the separation the best corrections reach;
        and of a Right tone beside it: both directions' separations, each tone's sideband shares,
        and the best the worse direction reaches with any one correction.
    stereo_chain.py proof --manifest set.json [--out REC.wav] [faults]
        plays mpxset's multiplex proof set through a coder's faults (see proof_recording) and
        prints, as JSON, the figures a proof should read.
    stereo_chain.py coder --manifest set.json [--out REC.wav] [coder options]
        feeds mpxset's audio set (proof-audio) to a model of a stereo coder (see coder_recording)
        and prints, as JSON, the figures a proof should read with --deemphasis-us.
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


LEAK_BAND_HZ = 17000.0  # the main channel: the sum signal, below the pilot


def with_leak(composite, rate, chain):
    """The composite with `leak` (+ j*`leak_quadrature`) of its sum signal on the subcarrier:
    sum(t) * Im(leak * e^(j*2*theta)), theta the pilot's phase (the pilot is P*sin(theta); its
    analytic signal z = P*e^(j*(theta - pi/2)) gives e^(j*2*theta) = -z^2/|z|^2)."""
    leak = chain.leak + 1j * chain.leak_quadrature
    if leak == 0:
        return composite
    count = len(composite)
    spectrum = np.fft.rfft(composite)
    f = np.fft.rfftfreq(count, 1.0 / rate)
    whole = np.zeros(count, dtype=complex)
    whole[:len(spectrum)] = np.where(np.abs(f - PILOT_HZ) < 500.0, 2 * spectrum, 0)
    z = np.fft.ifft(whole)
    doubled = -z * z / np.maximum(np.abs(z) ** 2, 1e-30)
    sum_signal = np.fft.irfft(np.where(f < LEAK_BAND_HZ, spectrum, 0), count)
    return composite + sum_signal * np.imag(leak * doubled)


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


def decode_left_tone(tone_hz, chain, phase_correction, amplitude_correction, side=1.0):
    """Decoder outputs for a Left tone (side -1: a Right tone) of unit sum: the generator's
    subcarrier is amplitude_correction * sin(2*w_p*t + phase_correction); the chain's leak adds
    the sum on the subcarrier before its filter; the receiver regenerates its 38 kHz reference by
    doubling the phase of the pilot it receives."""
    s = 1.0  # the sum (L+R)/2 of the tone as a phasor at tone_hz; the difference (L-R)/2 is side*s
    d = side * s
    carrier = amplitude_correction * np.exp(1j * phase_correction)
    leak = chain.leak + 1j * chain.leak_quadrature
    # d(t)*sin(wc*t + p): the upper sideband carries (-j/2)*e^(jp)*d, the lower (-j/2)*e^(jp)*conj(d).
    upper = response(CARRIER_HZ + tone_hz, chain) * (-0.5j) * (carrier * d + leak * s)
    lower = response(CARRIER_HZ - tone_hz, chain) * (-0.5j) * (carrier * np.conj(d) + leak * np.conj(s))
    pilot_turn = np.angle(response(PILOT_HZ, chain))
    reference = np.exp(2j * pilot_turn)
    difference = 1j * np.conj(reference) * upper - 1j * reference * np.conj(lower)
    sum_ = response(tone_hz, chain) * s
    return sum_ + difference, sum_ - difference, upper, lower, sum_


# The largest level ratio mpxcheck reports, in dB: a perfect decode would be infinite.
CEILING_DB = 200.0


def ratio_db(above, below):
    """20*log10(above / below), held within CEILING_DB."""
    return float(min(CEILING_DB, 20 * np.log10(above / max(below, 1e-300))))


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
    right_left, right_right, right_upper, right_lower, right_sum = decode_left_tone(
        args.tone_hz, chain, args.phase_correction, args.amplitude_correction, side=-1.0)

    def shares(up, low, s):
        """The decoded difference per sum through each sideband: j*conj(ref)*upper/sum and
        -j*ref*conj(lower)/sum."""
        p = 1j * np.conj(reference) * up / s
        q = -1j * reference * np.conj(low) / s
        return [[float(p.real), float(p.imag)], [float(q.real), float(q.imag)]]

    def worse(phases, amplitudes):
        l, r, *_ = decode_left_tone(args.tone_hz, chain, phases, amplitudes)
        rl, rr, *_ = decode_left_tone(args.tone_hz, chain, phases, amplitudes, side=-1.0)
        return np.minimum(20 * np.log10(np.abs(l) / np.maximum(np.abs(r), 1e-15)),
                          20 * np.log10(np.abs(rr) / np.maximum(np.abs(rl), 1e-15)))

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
        # A Right tone with the same corrections, and both directions.
        "separation_left_to_right_db": separation_db(left, right),
        "separation_right_to_left_db": separation_db(right_right, right_left),
        "left_shares": shares(upper, lower, sum_),
        "right_shares": shares(right_upper, right_lower, right_sum),
        # The most the worse direction reaches with one correction for both tones.
        "best_worse_separation_db": grid_best(worse, args.phase_correction - phase,
                                              args.amplitude_correction / gain),
    }


def grid_best(score, phase0, amplitude0):
    """The largest score(phase, amplitude) on a grid of ±2 degrees and ±2 % around the given
    corrections, then on finer grids around each round's best: 401 points a side, the span
    narrowed fiftyfold three times (to 2e-7 degrees and 2e-9 of gain a step)."""
    half_phase, half_ratio = np.deg2rad(2.0), 0.02
    best = -np.inf
    for _ in range(4):
        phases, amplitudes = np.meshgrid(phase0 + half_phase * np.linspace(-1, 1, 401),
                                         amplitude0 * (1 + half_ratio * np.linspace(-1, 1, 401)))
        values = score(phases, amplitudes)
        at = np.unravel_index(np.argmax(values), values.shape)
        best = float(values[at])
        phase0, amplitude0 = phases[at], amplitudes[at]
        half_phase, half_ratio = half_phase / 50, half_ratio / 50
    return best


AUDIO_SHARE = 0.9
PILOT_LEVEL = 0.09
CODER_BAND_HZ = 15000.0  # a stereo coder's audio low-pass: nothing above 15 kHz is coded


def coded_tone(frequency, amplitude, t, proof):
    """One audio channel's tone after the coder's audio path: the response tilt (a gain of
    tilt_db_per_octave per octave away from 1 kHz), then the memoryless non-linearity
    y = x + a2*x^2 + a3*x^3, then the 15 kHz low-pass and the coupling capacitor (no 0 Hz).
    For x = A*sin(w t):  x^2 = A^2/2 * (1 - cos 2wt),  x^3 = A^3/4 * (3 sin wt - sin 3wt)."""
    a = amplitude * 10 ** (proof.tilt_db_per_octave * np.log2(frequency / 1000.0) / 20)
    w = 2 * np.pi * frequency * t
    lines = [(1, (a + 0.75 * proof.a3 * a ** 3) * np.sin(w)),
             (2, -0.5 * proof.a2 * a ** 2 * np.cos(2 * w)),
             (3, -0.25 * proof.a3 * a ** 3 * np.sin(3 * w))]
    return sum(line for k, line in lines if k * frequency <= CODER_BAND_HZ)


def proof_expected(frequency, amplitude, proof):
    """The decoded tone's response (dB against 1 kHz) and THD+N and THD (ratios) in the 20 Hz to
    15 kHz band, in closed form, for a tone of this amplitude (1.0 = 100 %)."""
    a = amplitude * 10 ** (proof.tilt_db_per_octave * np.log2(frequency / 1000.0) / 20)
    fundamental = a + 0.75 * proof.a3 * a ** 3
    harmonics = [(2, 0.5 * proof.a2 * a ** 2), (3, 0.25 * proof.a3 * a ** 3)]
    kept = [h for k, h in harmonics if k * frequency <= CODER_BAND_HZ]
    distortion = sum(h * h for h in kept) / 2
    # The noise in the band but for the 10 Hz around the tone that THD+N leaves out.
    noise = proof.noise_rms ** 2 * (15000.0 - 20.0 - 10.0) / CODER_BAND_HZ
    whole = fundamental ** 2 / 2 + distortion + noise
    return {"fundamental": fundamental,
            "thd_n": float(np.sqrt((distortion + noise) / whole)),
            "thd": float(np.sqrt(distortion / whole))}


def band_noise(rng, count, rate, rms):
    """White Gaussian noise of `rms` per channel within 0 to 15 kHz (the coder's band): its
    density is rms^2 / 15 kHz per hertz."""
    spectrum = np.fft.rfft(rng.normal(0.0, 1.0, count))
    f = np.fft.rfftfreq(count, 1.0 / rate)
    spectrum[(f > CODER_BAND_HZ) | (f == 0)] = 0
    noise = np.fft.irfft(spectrum, count)
    return noise * rms / np.sqrt(np.mean(noise ** 2))


def proof_recording(proof):
    """The set its manifest lists, played one file after another into a stereo coder whose audio
    path has the faults given, and coded (ITU-R BS.450: 90 % audio, 9 % pilot, the subcarrier
    locked to twice the pilot's phase); `leak` puts that share of the sum signal on the
    subcarrier as well, turned by `leak_phase_deg` against it (90 degrees: in quadrature, which no
    decoder locked to the pilot outputs), `residue` leaves that much of the 38 kHz carrier, and
    `pilot_percent` sets the pilot's injection. Each file is its lead-in's silence, its tone (the
    pilot alone at level 0) and its lead-out's silence, as mpxtone writes it."""
    with open(proof.manifest, encoding="utf-8") as f:
        files = json.load(f)["files"]
    rate = proof.rate
    parts = []
    for entry in files:
        lead_in = np.zeros(int(entry["lead_in_seconds"] * rate))
        lead_out = np.zeros(int(entry["lead_out_seconds"] * rate))
        t = np.arange(int(entry["tone_seconds"] * rate)) / rate
        amplitude = entry["level_percent"] / 100.0
        tone = coded_tone(entry["frequency_hz"], amplitude, t, proof) if amplitude > 0 else 0 * t
        left, right = {"L": (tone, 0 * t), "R": (0 * t, tone), "M": (tone, tone),
                       "A": (tone, -tone)}[entry["mode"]]
        pilot = 2 * np.pi * PILOT_HZ * t
        parts.append((lead_in, left, right, pilot, lead_out))
    rng = np.random.default_rng(proof.seed)
    out = []
    for lead_in, left, right, pilot, lead_out in parts:
        if proof.noise_rms > 0:
            left = left + band_noise(rng, len(left), rate, proof.noise_rms)
            right = right + band_noise(rng, len(right), rate, proof.noise_rms)
        sum_ = (left + right) / 2
        difference = (left - right) / 2
        carrier = np.sin(2 * pilot)
        leaked = np.sin(2 * pilot + np.deg2rad(proof.leak_phase_deg))
        composite = (AUDIO_SHARE * (sum_ + difference * carrier + proof.leak * sum_ * leaked)
                     + proof.pilot_percent / 100 * np.sin(pilot) + proof.residue * carrier)
        out.extend([lead_in, composite, lead_out])
    return np.concatenate(out), rate


def write_recording(path, samples, rate, rng):
    data, bits, tag = quantise([samples], "pcm24", rng)
    with open(path, "wb") as out:
        out.write(wave_bytes("wav", fmt_chunk("wav", tag, 1, rate, bits), data))


def expected_noise(proof):
    """The decoded noise in the 20 Hz to 15 kHz band after de-emphasis (tau in us), unweighted
    in closed form and A-weighted (IEC 61672) by numerical integration, as S/N in dB against a
    100 % sine as RMS; left and right alike, mono (L+R)/2 3 dB lower in noise."""
    density = (AUDIO_SHARE * proof.noise_rms) ** 2 / CODER_BAND_HZ
    plain, weighted = deemphasised_noise(density, proof.deemphasis_us)
    full = 1 / np.sqrt(2)
    snr = lambda power: float(20 * np.log10(full / np.sqrt(power)))
    return {"snr_db": snr(plain), "mono_snr_db": snr(plain / 2),
            "snr_a_db": snr(weighted), "mono_snr_a_db": snr(weighted / 2)}


def deemphasised_noise(density, deemphasis_us):
    """The power of white noise of `density` (per hertz) in the 20 Hz to 15 kHz band after
    de-emphasis of `deemphasis_us`: unweighted in closed form, A-weighted (IEC 61672) by
    numerical integration."""
    tau = deemphasis_us * 1e-6
    low, high = 20.0, 15000.0
    if tau > 0:
        k = 2 * np.pi * tau
        plain = density * (np.arctan(k * high) - np.arctan(k * low)) / k
    else:
        plain = density * (high - low)
    f = np.linspace(low, high, 200001)
    def a_curve(x):
        x2 = x * x
        return (12194.217 ** 2 * x2 * x2 / ((x2 + 20.598997 ** 2) * np.sqrt(
            (x2 + 107.65265 ** 2) * (x2 + 737.86223 ** 2)) * (x2 + 12194.217 ** 2)))
    weight = (a_curve(f) / a_curve(1000.0)) ** 2 / (1 + (2 * np.pi * f * tau) ** 2)
    weighted = density * np.trapezoid(weight, f) if hasattr(np, "trapezoid") else density * np.trapz(weight, f)
    return plain, weighted


# The coder model's audio low-pass: a Butterworth magnitude of this order and corner, applied
# without phase (|H|^2 = 1 / (1 + (f / corner)^(2 * order))): -0.21 dB at 15 kHz, 0.00 dB at 1 kHz.
CODER_LOWPASS_HZ = 17000.0
CODER_LOWPASS_ORDER = 12


def coder_gain(frequency, preemphasis_us):
    """The coder's audio path at a tone of `frequency`: the first-order pre-emphasis
    1 + j*2*pi*f*tau taken at that exact frequency (no bilinear warping: the tone is synthesised,
    not filtered), then the low-pass."""
    preemphasis = 1 + 2j * np.pi * frequency * preemphasis_us * 1e-6
    lowpass = 1 / np.sqrt(1 + (frequency / CODER_LOWPASS_HZ) ** (2 * CODER_LOWPASS_ORDER))
    return preemphasis * lowpass


def deemphasis_gain(frequency, deemphasis_us):
    """|1 / (1 + j*2*pi*f*tau)|: the de-emphasis a receiver (and mpxcheck) applies."""
    return 1 / abs(1 + 2j * np.pi * frequency * deemphasis_us * 1e-6)


def coder_recording(coder, files):
    """The audio set's files, played one after another into a stereo coder, as its multiplex
    output: each file's tone synthesised at the recording's rate from the manifest's frequency
    and level (what the 48 kHz file holds, but for its 24-bit rounding) and taken through the
    coder's input gain (a sine at --sensitivity-dbfs gives 100 %% modulation at low frequencies),
    its pre-emphasis and low-pass (coder_gain), each channel's matrix gain, white noise within
    0 to 15 kHz on each channel (the coder's own, after its pre-emphasis), and the multiplex:
    (L+R)/2 + (L-R)/2 * g * sin(2*theta + phi) + pilot * sin(theta), theta the pilot's phase,
    which runs on through every file's silence (a coder sends its pilot always)."""
    rate = coder.rate
    input_gain = 10 ** (-coder.sensitivity_dbfs / 20)
    rng = np.random.default_rng(coder.seed)
    out = []
    at = 0
    for entry in files:
        lead_in = int(entry["lead_in_seconds"] * rate)
        tone_count = int(entry["tone_seconds"] * rate)
        count = lead_in + tone_count + int(entry["lead_out_seconds"] * rate)
        left = np.zeros(count)
        right = np.zeros(count)
        if entry["level_dbfs"] is not None:
            f = entry["frequency_hz"]
            gain = input_gain * 10 ** (entry["level_dbfs"] / 20) * coder_gain(f, coder.preemphasis_us)
            w = 2 * np.pi * f * np.arange(tone_count) / rate
            tone = np.abs(gain) * np.sin(w + np.angle(gain))
            mode = entry["mode"]
            if mode in "LMA":
                left[lead_in:lead_in + tone_count] = coder.left_gain * tone
            if mode in "RMA":
                right[lead_in:lead_in + tone_count] = (-1 if mode == "A" else 1) * coder.right_gain * tone
        if coder.noise_rms > 0:
            left += band_noise(rng, count, rate, coder.noise_rms)
            right += band_noise(rng, count, rate, coder.noise_rms)
        theta = 2 * np.pi * PILOT_HZ * (at + np.arange(count)) / rate
        subcarrier = coder.subcarrier_gain * np.sin(2 * theta + np.deg2rad(coder.subcarrier_phase_deg))
        out.append((left + right) / 2 + (left - right) / 2 * subcarrier
                   + coder.pilot_percent / 100 * np.sin(theta))
        at += count
    return np.concatenate(out), rate


def coder_expected(coder, files):
    """What mpxcheck should measure of the coder, with --deemphasis coder.deemphasis_us: each
    one-channel tone's response after that de-emphasis against 1 kHz, its THD+N (the noise alone:
    the model has no distortion), its separation; crosstalk both ways; each channel's input
    sensitivity (the file's level less the 1 kHz tone's decoded level in dB of 100 %%, after
    de-emphasis); and S/N after de-emphasis. A decoder locked to the pilot demodulates with
    sin(2*theta): of the subcarrier's g*sin(2*theta + phi) it outputs k = g*cos(phi)."""
    k = coder.subcarrier_gain * np.cos(np.deg2rad(coder.subcarrier_phase_deg))
    gains = {"L": coder.left_gain, "R": coder.right_gain}
    input_gain = 10 ** (-coder.sensitivity_dbfs / 20)

    def decoded(frequency, level_dbfs, side):
        """The one-channel tone's decoded level in its own channel, 1.0 = 100 %%, after the
        de-emphasis."""
        return (input_gain * 10 ** (level_dbfs / 20) * gains[side] * abs(coder_gain(frequency, coder.preemphasis_us))
                * deemphasis_gain(frequency, coder.deemphasis_us) * (1 + k) / 2)

    # Each channel's noise after the decoder: (nL + nR)/2 + k*(nL - nR)/2; mono (nL + nR)/2.
    side_noise_power = coder.noise_rms ** 2 * (1 + k * k) / 2
    expected = {"points": [], "noise": None}
    references = {e["mode"]: e for e in files
                  if e["mode"] in "LR" and e["frequency_hz"] == 1000 and e["level_dbfs"] is not None}
    for entry in files:
        side = entry["mode"]
        if side not in "LR" or entry["level_dbfs"] is None:
            continue
        f = entry["frequency_hz"]
        level = decoded(f, entry["level_dbfs"], side)
        reference = references[side]
        # THD+N is measured before de-emphasis: the tone as the decoder outputs it.
        amplitude = level / deemphasis_gain(f, coder.deemphasis_us)
        noise = side_noise_power * (15000.0 - 20.0 - 10.0) / CODER_BAND_HZ
        expected["points"].append({
            "mode": side, "frequency_hz": f,
            "response_db": float(20 * np.log10(level / decoded(1000.0, reference["level_dbfs"], side))),
            "thd_n": float(np.sqrt(noise / (amplitude ** 2 / 2 + noise))), "thd": 0.0,
            "separation_db": ratio_db(abs(1 + k), abs(1 - k))})
    for side in "LR":
        reference = references[side]
        expected[{"L": "left", "R": "right"}[side] + "_input_sensitivity_dbfs"] = float(
            reference["level_dbfs"] - 20 * np.log10(decoded(1000.0, reference["level_dbfs"], side)))
    # Mono: the sum over the difference the decoder outputs; Antiphase: the sidebands' whole size
    # over the sum.
    left, right = coder.left_gain, coder.right_gain
    expected["crosstalk_main_to_sub_db"] = ratio_db(abs(left + right), abs((left - right) * k))
    expected["crosstalk_sub_to_main_db"] = ratio_db(abs(left + right) * coder.subcarrier_gain,
                                                    abs(left - right))
    expected["pilot_injection_percent"] = coder.pilot_percent
    if coder.noise_rms > 0:
        full = 1 / np.sqrt(2)
        snr = lambda power: float(20 * np.log10(full / np.sqrt(power)))
        side_plain, side_weighted = deemphasised_noise(side_noise_power / CODER_BAND_HZ, coder.deemphasis_us)
        mono_plain, mono_weighted = deemphasised_noise(coder.noise_rms ** 2 / 2 / CODER_BAND_HZ,
                                                       coder.deemphasis_us)
        expected["noise"] = {"snr_db": snr(side_plain), "snr_a_db": snr(side_weighted),
                             "mono_snr_db": snr(mono_plain), "mono_snr_a_db": snr(mono_weighted)}
    return expected


def join_exact(paths, out_path):
    """The files' last channels (the composite) one after another, their 24-bit codes unchanged."""
    parts = []
    rate = None
    for path in paths:
        channels, rate = read_wav(path)
        parts.append(np.round(channels[-1] * 2.0 ** 23).astype("<i4"))
    codes = np.concatenate(parts)
    raw = codes.view(np.uint8).reshape(-1, 4)[:, :3]
    with open(out_path, "wb") as out:
        out.write(wave_bytes("wav", fmt_chunk("wav", PCM_TAG, 1, rate, 24), raw.tobytes()))


# mpxtone's clock, as its guide describes it: 2*pi taken as 6.2831854, and the signal written as
# one-second blocks, so that the time restarts at 0 every second. Its pilot is 9 % of 8388352.
GENERATOR_TWO_PI = 6.2831854
GENERATOR_PEAK = 8388352 / 2.0 ** 23


def pilot_residue(path, lead_in_s):
    """A pilot-only file against the model of the pilot and the dither alone: the composite less
    the least-squares fit of the generator's pilot over its signal, and the sum channel, in LSBs
    of 24 bits."""
    channels, rate = read_wav(path)
    composite = channels[-1]
    first = int(round(lead_in_s * rate))
    loud = np.flatnonzero(np.abs(composite) > 1e-3)
    signal = composite[first:loud[-1] + 2]
    t = (np.arange(len(signal)) % rate) / rate
    w = GENERATOR_TWO_PI * PILOT_HZ * t
    basis = np.stack([np.sin(w), np.cos(w)], axis=1)
    coefficients, *_ = np.linalg.lstsq(basis, signal, rcond=None)
    residue = (signal - basis @ coefficients) * 2.0 ** 23
    outside = np.concatenate([composite[:first], composite[loud[-1] + 2:]]) * 2.0 ** 23
    return {"pilot_percent": float(100 * np.hypot(*coefficients) / GENERATOR_PEAK),
            "pilot_phase_deg": float(np.degrees(np.arctan2(coefficients[1], coefficients[0]))),
            "residue_rms_lsb": float(np.sqrt(np.mean(residue ** 2))),
            "residue_max_lsb": float(np.max(np.abs(residue))),
            "residue_mean_lsb": float(np.mean(residue)),
            "sum_max_lsb": float(np.max(np.abs(channels[0])) * 2.0 ** 23),
            "outside_max_lsb": float(np.max(np.abs(outside))) if len(outside) else 0.0,
            "signal_seconds": len(signal) / rate}


def chain_options(p):
    p.add_argument("--phase-deg", type=float, default=0.0, help="subcarrier turn, degrees")
    p.add_argument("--gain", type=float, default=1.0, help="difference signal gain")
    p.add_argument("--tilt", type=float, default=0.0, help="relative gain change per 15 kHz")
    p.add_argument("--delay-us", type=float, default=0.0, help="difference envelope delay")
    p.add_argument("--leak", type=float, default=0.0,
                   help="share of the sum put on the subcarrier, in phase with it")
    p.add_argument("--leak-quadrature", type=float, default=0.0,
                   help="share of the sum put on the subcarrier, in quadrature with it")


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
    proof = sub.add_parser("proof")
    proof.add_argument("--manifest", required=True)
    proof.add_argument("--out")
    proof.add_argument("--rate", type=int, default=192000)
    proof.add_argument("--tilt-db-per-octave", type=float, default=0.0)
    proof.add_argument("--a2", type=float, default=0.0, help="second-order term")
    proof.add_argument("--a3", type=float, default=0.0, help="third-order term")
    proof.add_argument("--noise-rms", type=float, default=0.0, help="per channel, 0-15 kHz, 1 = 100 %%")
    proof.add_argument("--leak", type=float, default=0.0, help="share of the sum on the subcarrier")
    proof.add_argument("--leak-phase-deg", type=float, default=0.0,
                       help="the leak's turn against the subcarrier, degrees (90: quadrature)")
    proof.add_argument("--pilot-percent", type=float, default=100 * PILOT_LEVEL,
                       help="pilot injection, percent of 100 %% modulation")
    proof.add_argument("--residue", type=float, default=0.0, help="38 kHz carrier left, 1 = 100 %%")
    proof.add_argument("--recorder-gain", type=float, default=1.0,
                       help="the recorder's level: 0.97 records 3 %% low")
    proof.add_argument("--deemphasis-us", type=float, default=50.0)
    proof.add_argument("--seed", type=int, default=1)
    coder = sub.add_parser("coder")
    coder.add_argument("--manifest", required=True, help="the audio set's set.json")
    coder.add_argument("--out")
    coder.add_argument("--rate", type=int, default=192000)
    coder.add_argument("--sensitivity-dbfs", type=float, default=0.0,
                       help="the input level that gives 100 %% modulation at low frequencies")
    coder.add_argument("--preemphasis-us", type=float, default=50.0)
    coder.add_argument("--deemphasis-us", type=float,
                       help="what mpxcheck is given (--deemphasis); the coder's own by default")
    coder.add_argument("--left-gain", type=float, default=1.0, help="the matrix's left gain")
    coder.add_argument("--right-gain", type=float, default=1.0, help="the matrix's right gain")
    coder.add_argument("--pilot-percent", type=float, default=100 * PILOT_LEVEL)
    coder.add_argument("--subcarrier-phase-deg", type=float, default=0.0)
    coder.add_argument("--subcarrier-gain", type=float, default=1.0)
    coder.add_argument("--noise-rms", type=float, default=0.0, help="per channel, 0-15 kHz, 1 = 100 %%")
    coder.add_argument("--seed", type=int, default=1)
    join = sub.add_parser("join")
    join.add_argument("--out", required=True)
    join.add_argument("inputs", nargs="+")
    residue = sub.add_parser("pilot-residue")
    residue.add_argument("--lead-in", type=float, required=True, help="seconds")
    residue.add_argument("input")
    args = p.parse_args()

    if args.command == "proof":
        # Always prints what the chain should measure; writes the recording when --out is given.
        expected = {"points": [], "noise": expected_noise(args) if args.noise_rms > 0 else None}
        with open(args.manifest, encoding="utf-8") as f:
            for entry in json.load(f)["files"]:
                if entry["mode"] in "LR" and entry["level_percent"] > 0:
                    figures = proof_expected(entry["frequency_hz"], entry["level_percent"] / 100, args)
                    reference = proof_expected(1000.0, entry["level_percent"] / 100, args)
                    figures["response_db"] = float(20 * np.log10(figures["fundamental"] / reference["fundamental"]))
                    figures.update(mode=entry["mode"], frequency_hz=entry["frequency_hz"])
                    expected["points"].append(figures)
        if args.leak > 0:
            # A decoder demodulates the subcarrier with sin(2*w_p*t) regenerated from the pilot:
            # of the leak it outputs the part in phase with that, cos(phase) of it; the part in
            # quadrature, sin(phase) of it, never reaches its outputs.
            turn = np.deg2rad(args.leak_phase_deg)
            in_phase = args.leak * abs(np.cos(turn))
            quadrature = args.leak * abs(np.sin(turn))
            expected["crosstalk_main_to_sub_db"] = ratio_db(1.0, in_phase)
            expected["crosstalk_main_to_sub_quadrature_db"] = ratio_db(1.0, quadrature)
            # A Left tone's difference signal adds to its leak, a Right tone's takes it away.
            for figures in expected["points"]:
                sign = 1 if figures["mode"] == "L" else -1
                figures["separation_db"] = ratio_db(2 + sign * args.leak * np.cos(turn), in_phase)
        if args.residue > 0:
            expected["subcarrier_residue_percent"] = 100 * args.residue
            expected["subcarrier_suppression_db"] = float(-20 * np.log10(args.residue))
        if args.out:
            samples, rate = proof_recording(args)
            write_recording(args.out, args.recorder_gain * samples, rate,
                            np.random.default_rng(args.seed + 1))
        print(json.dumps(expected))
        return 0
    if args.command == "coder":
        # Always prints what mpxcheck should measure; writes the recording when --out is given.
        if args.deemphasis_us is None:
            args.deemphasis_us = args.preemphasis_us
        with open(args.manifest, encoding="utf-8") as f:
            files = json.load(f)["files"]
        if args.out:
            samples, rate = coder_recording(args, files)
            write_recording(args.out, samples, rate, np.random.default_rng(args.seed + 1))
        print(json.dumps(coder_expected(args, files)))
        return 0
    if args.command == "join":
        join_exact(args.inputs, args.out)
        return 0
    if args.command == "pilot-residue":
        print(json.dumps(pilot_residue(args.input, args.lead_in)))
        return 0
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
        parts.append(pass_through(with_leak(channels[-1], rate, args), rate, args))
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
