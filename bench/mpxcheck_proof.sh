#!/bin/bash
# Times mpxcheck measuring a recorded proof set -- the proof set's 17 files of 1 + 30 s played back
# to back into one recording (527 s, 192 kHz, 24-bit, one channel: 304 MB), through the tests'
# numpy chain model with a little distortion, noise and crosstalk -- against `sox FILE -n stats`
# on the same recording, and records both programs' peak memory. The recording is read once
# before timing, so that all runs read it from the page cache.
#
# Usage: bench/mpxcheck_proof.sh [PARENT_FOLDER]
#   PARENT_FOLDER  where the files are written (default /tmp; 2 GB free needed); the script works
#                  in a new folder inside it and removes it when it exits.
# Environment: MPXCHECK, MPXSET (the programs; default build/release/mpxcheck/mpxcheck and
#   build/release/mpxset), PYTHON (a Python 3 with numpy; default /usr/bin/python3), RUNS
#   (default 3).
set -euo pipefail

script_dir=$(cd "$(dirname "$0")" && pwd)
mpxcheck=${MPXCHECK:-$script_dir/../build/release/mpxcheck/mpxcheck}
mpxset=${MPXSET:-$script_dir/../build/release/mpxset}
python=${PYTHON:-/usr/bin/python3}
parent=${1:-/tmp}
runs=${RUNS:-3}

die() { echo "mpxcheck_proof.sh: $*" >&2; exit 1; }

[[ -x $mpxcheck ]] || die "no program at $mpxcheck (cmake --preset release && cmake --build --preset release, or set MPXCHECK)"
[[ -x $mpxset ]] || die "no program at $mpxset (or set MPXSET)"
command -v sox >/dev/null || die "sox not found (Debian package sox)"
[[ -x /usr/bin/time ]] || die "/usr/bin/time not found (Debian package time)"
"$python" -c 'import numpy' 2>/dev/null || die "$python has no numpy (Debian package python3-numpy)"
free=$(df --output=avail -B1 "$parent" | tail -n 1 | tr -d ' ')
((free > 2 * 1024 * 1024 * 1024)) || die "$parent has $free bytes free, 2 GiB needed"

work=$(mktemp -d "$parent/mpxcheck-proof-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$mpxset" --set proof -d "$work/proof" --lead-in 1 -t 30 --lead-out 0 --phase 0 --amplitude 1 -q
# The model plays the set as its manifest lists it; the set's own files are not needed for that.
rm -f "$work"/proof/MPX_*.wav
"$python" "$script_dir/../mpxcheck/tests/stereo_chain.py" proof --manifest "$work/proof/set.json" \
  --out "$work/proof/recording.wav" --a2 0.002 --a3 0.001 --noise-rms 2e-5 --leak 0.003 >/dev/null
recording=$work/proof/recording.wav
cat "$recording" >/dev/null

# seconds_and_rss COMMAND...: "SECONDS KIB" of one run, through /usr/bin/time.
seconds_and_rss() {
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >"$work/out" 2>/dev/null || true
  cat "$work/time"
}

echo "recording: $(stat -c %s "$recording") bytes"
for ((i = 1; i <= runs; i++)); do
  read -r check_s check_kib < <(seconds_and_rss "$mpxcheck" "$recording")
  read -r sox_s sox_kib < <(seconds_and_rss sox "$recording" -n stats)
  echo "run $i: mpxcheck ${check_s} s (${check_kib} KiB), sox ${sox_s} s (${sox_kib} KiB)"
done
"$mpxcheck" "$recording" | sed -n '/^proof of/,/^  S\/N A/p'
