#!/bin/bash
# Peak memory of one mpxcheck run over many files: it must stay flat beyond the few figures kept
# per tone, whatever the number of files. One short Left 1 kHz mpxtone file is hard-linked N
# times and mpxcheck run over 1, 10, 100 and 1000 of them under /usr/bin/time -v; the growth per
# file is the difference between the last two runs over the files between them.
#
# Measured on the 2-core test machine (loaded by other builds, so the times are long), 5 s files:
#      1 files: maximum resident set    23.7 MiB, 0:00.61 elapsed
#     10 files: maximum resident set    23.6 MiB, 0:05.96 elapsed
#    100 files: maximum resident set    23.8 MiB, 1:09.59 elapsed
#   1000 files: maximum resident set    24.7 MiB, 12:55.61 elapsed
#   growth from 100 to 1000 files: 1.0 KiB per file (the tones' figures and the file names)
# Before the spectra of files not plotted were freed, each file kept its 65536-point spectrum
# (256 KiB): 19.4 MiB over 10 files and 41.5 MiB over 100 (1.5 s files), 252 KiB per file.
#
# Usage: bench/mpxcheck_many_files.sh [PARENT_FOLDER]   (default /tmp; a few MB needed)
# Environment: MPXCHECK, MPXTONE (default build/release/mpxcheck/mpxcheck, build/release/mpxtone).
set -euo pipefail

script_dir=$(cd "$(dirname "$0")" && pwd)
mpxcheck=${MPXCHECK:-$script_dir/../build/release/mpxcheck/mpxcheck}
mpxtone=${MPXTONE:-$script_dir/../build/release/mpxtone}
parent=${1:-/tmp}

die() { echo "mpxcheck_many_files.sh: $*" >&2; exit 1; }
[[ -x $mpxcheck ]] || die "no program at $mpxcheck (or set MPXCHECK)"
[[ -x $mpxtone ]] || die "no program at $mpxtone (or set MPXTONE)"
[[ -x /usr/bin/time ]] || die "/usr/bin/time not found (Debian package time)"

work=$(mktemp -d "$parent/mpxcheck-many.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/run" "$work/out" "$work/files"
cp "$mpxtone" "$work/run/mpxtone"
# 1 s lead-in, 3 s of tone, 1 s lead-out, no corrections.
printf '%s\n1\n3\n1\n0.0\n1.0\n' "$work/out" >"$work/run/Settings"
printf 'L\n90\n1000\n' | "$work/run/mpxtone" >/dev/null
made=("$work"/out/MPX_*.wav)
for i in $(seq -w 1 1000); do ln "${made[0]}" "$work/files/f$i.wav"; done

echo "mpxcheck: $mpxcheck; file: $(basename "${made[0]}") ($(stat -c %s "${made[0]}") bytes)"
declare -A rss
for n in 1 10 100 1000; do
  files=("$work"/files/f*.wav)
  /usr/bin/time -v -o "$work/time" "$mpxcheck" "${files[@]:0:n}" >/dev/null 2>"$work/err" ||
    [[ $? == 1 ]] || { cat "$work/err" >&2; die "mpxcheck failed over $n files"; }
  rss[$n]=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time")
  elapsed=$(awk -F': ' '/Elapsed/ { print $2 }' "$work/time")
  printf '%5d files: maximum resident set %7.1f MiB, %s elapsed\n' "$n" \
    "$(awk -v k="${rss[$n]}" 'BEGIN { print k / 1024 }')" "$elapsed"
done
awk -v a="${rss[100]}" -v b="${rss[1000]}" \
  'BEGIN { printf "growth from 100 to 1000 files: %.1f KiB per file\n", (b - a) / 900 }'
