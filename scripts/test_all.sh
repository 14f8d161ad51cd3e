#!/usr/bin/env bash
# Installs what the tests need (Debian 12), builds every configuration and runs every test:
# the release build, the AddressSanitizer + UBSan build, a bounded fuzzing run, and the
# benchmarks' build. Warnings are errors here.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
bash scripts/install_packages.sh test

echo "== includes follow the folders"
python3 scripts/check_includes.py

echo "== release build and tests"
cmake --preset release -DMPXTONE_WERROR=ON
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"

echo "== AddressSanitizer + UBSan build and tests"
cmake --preset asan -DMPXTONE_WERROR=ON
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

# Every reader of outside input has a target; each runs FUZZ_SECONDS (default 30 s, about four
# minutes in all) from its seed inputs in fuzz/corpus (the dialogue's) or fuzz/seeds/<target>.
fuzz_seconds=${FUZZ_SECONDS:-30}
echo "== fuzzing every reader of outside input, ${fuzz_seconds} s each"
cmake --preset fuzz -DMPXTONE_WERROR=ON
cmake --build --preset fuzz -j "$jobs"
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
for target in input_fuzzer manifest_fuzzer played_settings_fuzzer riff_fuzzer wav_stream_fuzzer \
  set_file_fuzzer options_fuzzer; do
  mkdir -p "$corpus/$target"
  if [ "$target" = input_fuzzer ]; then
    cp fuzz/corpus/* "$corpus/$target"/
  else
    cp fuzz/seeds/"$target"/* "$corpus/$target"/
  fi
  echo "-- $target"
  build/fuzz/fuzz/"$target" -max_total_time="$fuzz_seconds" -print_final_stats=1 \
    "$corpus/$target" 2>&1 | tail -n 15
done

echo "== benchmarks build"
cmake --preset bench -DMPXTONE_WERROR=ON
cmake --build --preset bench -j "$jobs"

# ---- The Windows programs: cross-built with mingw-w64 (the first configure also builds FFTW and
# libsndfile for Windows, cached in build/mingw/cross-libs), their tests run under Wine (in a
# prefix inside build/win-test, quiet), then both release archives.
echo "== Windows programs: mingw-w64 cross build, tests under Wine"
bash scripts/install_packages.sh windows
cmake --preset mingw -DMPXTONE_WERROR=ON
cmake --build --preset mingw -j "$jobs"
cmake --preset win-test -DMPXTONE_WERROR=ON
cmake --build --preset win-test -j "$jobs"
ctest --preset win-test -j "$jobs"

echo "== release archives"
cpack --preset win64
cpack --preset linux
ls -l build/packages/mpxtone-*-win64.zip build/packages/mpxtone-*-linux-x86_64.tar.gz
# ---- end of the Windows program

echo "== all tests passed"
