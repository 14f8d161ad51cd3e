#!/bin/bash
# Times mpxcheck reading whole files against `sox FILE -n stats`, which also reads every sample,
# and records both programs' peak memory (maximum resident set). Three files:
# - the 2 + 1800 + 2 s mpxtone file (2.1 GB), timed over several runs, interleaved with sox;
# - the longest mpxtone file, 64 + 3600 + 64 s (4.3 GB), memory only;
# - an RF64 file over 4 GiB (the longest file's samples and 100 s more), memory only.
# Every file is read once before timing, so that all runs read it from the page cache.
#
# Usage: bench/mpxcheck_run.sh [PARENT_FOLDER]
#   PARENT_FOLDER  where the files are written (default /tmp; 11 GB free needed); the script
#                  works in a new folder inside it and removes it when it exits.
# Environment: MPXCHECK, MPXTONE (the programs; default build/release/mpxcheck/mpxcheck and
#   build/release/mpxtone, built by `cmake --preset release && cmake --build --preset release`),
#   RUNS (default 5).
set -euo pipefail

script_dir=$(cd "$(dirname "$0")" && pwd)
mpxcheck=${MPXCHECK:-$script_dir/../build/release/mpxcheck/mpxcheck}
mpxtone=${MPXTONE:-$script_dir/../build/release/mpxtone}
parent=${1:-/tmp}
runs=${RUNS:-5}

die() { echo "mpxcheck_run.sh: $*" >&2; exit 1; }

[[ -x $mpxcheck ]] || die "no program at $mpxcheck (cmake --preset release && cmake --build --preset release, or set MPXCHECK)"
[[ -x $mpxtone ]] || die "no program at $mpxtone (or set MPXTONE)"
command -v sox >/dev/null || die "sox not found (Debian package sox)"
[[ -x /usr/bin/time ]] || die "/usr/bin/time not found (Debian package time)"
command -v python3 >/dev/null || die "python3 not found"
free=$(df --output=avail -B1 "$parent" | tail -n 1 | tr -d ' ')
((free > 11 * 1024 * 1024 * 1024)) || die "$parent has $free bytes free, 11 GiB needed"

work=$(mktemp -d "$parent/mpxcheck-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/run" "$work/out"
cp "$mpxtone" "$work/run/mpxtone"

# make_mpxtone_file LEAD_IN TONE LEAD_OUT: a Left 1 kHz file; prints its path.
make_mpxtone_file() {
  rm -f "$work"/out/*.wav
  printf '%s\n%s\n%s\n%s\n0.0\n1.0\n' "$work/out" "$1" "$2" "$3" >"$work/run/Settings"
  printf 'L\n100\n1000\n' | "$work/run/mpxtone" >/dev/null
  local made=("$work"/out/MPX_*.wav)
  mv "${made[0]}" "$work/$4"
  echo "$work/$4"
}

# An RF64 file (EBU Tech 3306): the samples of `source` and then its seconds 100 to 200 again.
make_rf64() {  # make_rf64 SOURCE OUT
  python3 - "$1" "$2" <<'PY'
import shutil, struct, sys
source, out = sys.argv[1], sys.argv[2]
rate, channels, width = 192000, 2, 3
with open(source, "rb") as f:
    f.seek(44)  # mpxtone's files have the plain 44-byte header
    with open(out, "wb") as o:
        o.write(b"\0" * 80)  # header, written at the end
        shutil.copyfileobj(f, o, 1 << 20)
        f.seek(44 + 100 * rate * channels * width)
        o.write(f.read(100 * rate * channels * width))
        data = o.tell() - 80
        fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * channels * width, channels * width, 8 * width)
        o.seek(0)
        o.write(b"RF64" + struct.pack("<I", 0xFFFFFFFF) + b"WAVE" + b"ds64" +
                struct.pack("<IQQQI", 28, data + 72, data, data // (channels * width), 0) +
                b"fmt " + struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", 0xFFFFFFFF))
        assert o.tell() == 80
PY
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
spread() { sort -n | awk '{ v[NR] = $1 } END { printf "%.2f-%.2f s", v[1] / 1e6, v[NR] / 1e6 }'; }
peak_mib() {  # peak_mib COMMAND...: the command's maximum resident set in MiB
  /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1 || true
  awk '{ printf "%.1f", $1 / 1024 }' "$work/rss"
}
warm() { cat "$1" >/dev/null; }

echo "mpxcheck: $mpxcheck"
echo "folder:   $work ($(df --output=fstype "$parent" | tail -n 1)); cores: $(nproc); load before: $(cut -d ' ' -f 1-3 /proc/loadavg)"

long=$(make_mpxtone_file 2 1800 2 long.wav)
warm "$long"
: >"$work/t_check"
: >"$work/t_sox"
for ((i = 0; i < runs; i++)); do
  s=${EPOCHREALTIME/./}; "$mpxcheck" "$long" >/dev/null; e=${EPOCHREALTIME/./}; echo $((e - s)) >>"$work/t_check"
  s=${EPOCHREALTIME/./}; sox "$long" -n stats 2>/dev/null; e=${EPOCHREALTIME/./}; echo $((e - s)) >>"$work/t_sox"
done
check=$(median <"$work/t_check")
sx=$(median <"$work/t_sox")
echo
echo "2 + 1800 + 2 s mpxtone file, $(stat -c %s "$long") bytes, median of $runs runs (range):"
echo "  mpxcheck          $(awk -v t="$check" 'BEGIN { printf "%.2f s", t / 1e6 }')  ($(spread <"$work/t_check"))  peak RSS $(peak_mib "$mpxcheck" "$long") MiB"
echo "  sox FILE -n stats $(awk -v t="$sx" 'BEGIN { printf "%.2f s", t / 1e6 }')  ($(spread <"$work/t_sox"))  peak RSS $(peak_mib sox "$long" -n stats) MiB"
echo "  sox / mpxcheck = $(awk -v a="$sx" -v b="$check" 'BEGIN { printf "%.2f", a / b }')  (target at least 1)"
rm -f "$long"

longest=$(make_mpxtone_file 64 3600 64 longest.wav)
warm "$longest"
echo
echo "64 + 3600 + 64 s mpxtone file, $(stat -c %s "$longest") bytes:"
echo "  mpxcheck peak RSS $(peak_mib "$mpxcheck" "$longest") MiB (target below 64 MiB)"
make_rf64 "$longest" "$work/rf64.wav"
rm -f "$longest"
warm "$work/rf64.wav"
echo
echo "RF64 file, $(stat -c %s "$work/rf64.wav") bytes:"
echo "  mpxcheck peak RSS $(peak_mib "$mpxcheck" "$work/rf64.wav") MiB (target below 64 MiB)"
"$mpxcheck" "$work/rf64.wav" | sed -n '2p;4p' | sed 's/^/  /'
echo
echo "load after: $(cut -d ' ' -f 1-3 /proc/loadavg)"
