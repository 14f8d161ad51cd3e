#!/usr/bin/env bash
# Installs what the tests need (Debian 12), builds every configuration and runs every test:
# the release build, the AddressSanitizer + UBSan build, a bounded fuzzing run, and the
# benchmarks' build. Warnings are errors here.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
bash scripts/install_packages.sh test

echo "== release build and tests"
cmake --preset release -DMPXTONE_WERROR=ON
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"

echo "== AddressSanitizer + UBSan build and tests"
cmake --preset asan -DMPXTONE_WERROR=ON
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

echo "== fuzzing the dialogue and the Settings reader for ${FUZZ_SECONDS:-60} s"
cmake --preset fuzz -DMPXTONE_WERROR=ON
cmake --build --preset fuzz -j "$jobs"
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp fuzz/corpus/* "$corpus"/
build/fuzz/fuzz/input_fuzzer -max_total_time="${FUZZ_SECONDS:-60}" -print_final_stats=1 \
  "$corpus" 2>&1 | tail -n 15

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
