#!/usr/bin/env python3
"""Measures `mpxcheck -` (live mode) on a 192 kHz, 24-bit, 2-channel WAV stream piped into it.

- CPU: the processor time (user + system) mpxcheck takes per second of signal, on streams of
  60 s, 600 s and 3600 s written into the pipe as fast as it reads them (a steady Left 1 kHz tone
  at 90 % with the 9 % pilot: every second is analysed in full).
- Memory: its peak resident set (/usr/bin/time, Debian package time) over the same streams (flat: an hour takes what a minute takes).
- Delay: with the stream written at real time, in 10-ms pieces, the time from the write of a
  second's last sample to the arrival of that second's line on mpxcheck's standard output.

The stream's header gives no length (0xFFFFFFFF), as a recorder writing into a pipe leaves it.

Usage: bench/mpxcheck_live.py [--mpxcheck PATH] [--paced-seconds N]
"""
import argparse
import os
import statistics
import struct
import subprocess
import sys
import threading
import time

import numpy as np

RATE = 192000
CHANNELS = 2
SAMPLE_BYTES = 3


def one_second():
    """One second of a Left 1 kHz tone (sum channel, composite channel), 24-bit: whole cycles of
    every line, so it repeats without a seam."""
    t = np.arange(RATE) / RATE
    tone = np.sin(2 * np.pi * 1000 * t)
    pilot_phase = 2 * np.pi * 19000 * t
    composite = 0.9 * (tone / 2 + tone / 2 * np.sin(2 * pilot_phase)) + 0.09 * np.sin(pilot_phase)
    data = np.stack([0.9 * tone / 2, composite], axis=1)
    codes = np.round(data * 8388608).astype("<i4").view(np.uint8).reshape(-1, 4)[:, :3]
    return codes.tobytes()


def header():
    block = CHANNELS * SAMPLE_BYTES
    fmt = struct.pack("<HHIIHH", 1, CHANNELS, RATE, RATE * block, block, 8 * SAMPLE_BYTES)
    return (b"RIFF" + struct.pack("<I", 0xFFFFFFFF) + b"WAVEfmt " + struct.pack("<I", 16) + fmt
            + b"data" + struct.pack("<I", 0xFFFFFFFF))


def run_fast(mpxcheck, seconds, block):
    """CPU seconds and peak RSS (KiB) of mpxcheck reading `seconds` of signal at full speed, as
    /usr/bin/time reports them (a child's own rusage would count the forked Python before exec)."""
    process = subprocess.Popen(["/usr/bin/time", "-f", "%U %S %M", mpxcheck, "-", "--json"],
                               stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
    process.stdin.write(header())
    for _ in range(seconds):
        process.stdin.write(block)
    process.stdin.close()
    report = process.stderr.read().decode()
    if process.wait() != 0:
        sys.exit(f"mpxcheck failed: {report}")
    user_s, system_s, rss_kib = report.split()[-3:]
    return float(user_s) + float(system_s), int(rss_kib)


def run_paced(mpxcheck, seconds, block):
    """Per second: the delay from writing its last sample to reading its line."""
    process = subprocess.Popen([mpxcheck, "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               bufsize=0)
    piece = len(block) // 100  # 10 ms
    written_at = []

    def write():
        process.stdin.write(header())
        start = time.monotonic()
        for second in range(seconds):
            for k in range(100):
                process.stdin.write(block[k * piece:(k + 1) * piece])
                if k == 99:
                    written_at.append(time.monotonic())
                time.sleep(max(0.0, start + second + (k + 1) / 100 - time.monotonic()))
        process.stdin.close()

    writer = threading.Thread(target=write)
    writer.start()
    arrived_at = []
    for line in process.stdout:
        if line.split(b" ", 1)[0].endswith(b".000") and len(arrived_at) < seconds:
            arrived_at.append(time.monotonic())
    writer.join()
    process.wait()
    return [a - w for a, w in zip(arrived_at, written_at)]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--mpxcheck", default=os.path.join(here, "..", "build", "release", "mpxcheck",
                                                      "mpxcheck"))
    p.add_argument("--paced-seconds", type=int, default=30)
    args = p.parse_args()
    block = one_second()
    print(f"mpxcheck: {args.mpxcheck}; load before: {os.getloadavg()[0]:.2f}")
    print("| stream | CPU time | CPU per second of signal | share of one core | peak RSS |")
    print("| --- | --- | --- | --- | --- |")
    cpu = {}
    for seconds in (60, 600, 3600):
        cpu_s, rss_kib = run_fast(args.mpxcheck, seconds, block)
        cpu[seconds] = cpu_s
        print(f"| {seconds} s | {cpu_s:.2f} s | {1000 * cpu_s / seconds:.2f} ms | "
              f"{100 * cpu_s / seconds:.2f} % | {rss_kib / 1024:.1f} MiB |", flush=True)
    # What each further second costs, without the start and the summary.
    marginal = (cpu[3600] - cpu[60]) / (3600 - 60)
    print(f"each second beyond the first minute: {1000 * marginal:.2f} ms, "
          f"{100 * marginal:.2f} % of one core")
    delays = run_paced(args.mpxcheck, args.paced_seconds, block)
    ms = sorted(1000 * d for d in delays)
    print(f"delay from a second's last sample to its line, {len(ms)} seconds at real time: "
          f"median {statistics.median(ms):.1f} ms, 90th percentile {ms[int(0.9 * (len(ms) - 1))]:.1f} ms, "
          f"largest {ms[-1]:.1f} ms")
    print(f"load after: {os.getloadavg()[0]:.2f}")


if __name__ == "__main__":
    main()
