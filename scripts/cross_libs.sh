#!/usr/bin/env bash
# Cross-builds the analyser's two libraries for 64-bit Windows (x86_64-w64-mingw32), static, from
# Debian's own source packages: FFTW (double precision) and libsndfile (WAV/RF64 and the other
# built-in formats, none of the external codecs). Debian ships no mingw-w64 builds of either.
#
#   scripts/cross_libs.sh PREFIX
#
# installs include/, lib/ and lib/pkgconfig/ into PREFIX (the mingw build folder's cross-libs).
# The versions are the ones of the Linux -dev packages installed here, so mpxcheck.exe and the
# Linux mpxcheck run the same library code. Each finished library leaves PREFIX/<name>.built
# naming its version and this script's checksum; while that matches, it is not fetched or built
# again (a failed libsndfile build keeps a finished FFTW).
#
# Needs: a deb-src entry for the machine's Debian suites (scripts/test_all.sh adds one),
# dpkg-dev, make, g++-mingw-w64-x86-64 and cmake. Runs as any user; needs no stdin or locale.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 PREFIX" >&2
  exit 2
fi
mkdir -p "$1"
prefix=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
host=x86_64-w64-mingw32
jobs=$(nproc)
export LC_ALL=C

fail() {
  echo "cross_libs.sh: error: $*" >&2
  exit 1
}

# The source version of an installed -dev package, else the version apt would fetch.
source_version() {
  local binary=$1 source=$2 version
  version=$(dpkg-query -W -f='${source:Version}' "$binary" 2>/dev/null || true)
  if [ -z "$version" ]; then
    version=$(apt-cache showsrc "$source" 2>/dev/null | sed -n 's/^Version: //p' | head -n 1)
  fi
  [ -n "$version" ] || fail "no version of the $source source package is known to apt" \
    "(add a deb-src entry for this machine's Debian suites and run apt-get update)"
  echo "$version"
}

fftw_version=$(source_version libfftw3-dev fftw3)
sndfile_version=$(source_version libsndfile1-dev libsndfile)
script_sum=$(sha256sum "$0" | cut -d' ' -f1)
fftw_stamp="fftw3 $fftw_version, cross_libs.sh $script_sum"
sndfile_stamp="libsndfile $sndfile_version, cross_libs.sh $script_sum"
# Each library built is kept while its stamp names the wanted version and this very script.
is_built() { [ "$(cat "$prefix/$1.built" 2>/dev/null || true)" = "$2" ]; }
if is_built fftw3 "$fftw_stamp" && is_built libsndfile "$sndfile_stamp"; then
  echo "cross_libs.sh: cached in $prefix ($fftw_version, $sndfile_version)"
  exit 0
fi

# The C compiler of the POSIX thread model, as the C++ toolchain file picks.
cc=$(command -v "$host-gcc-posix" || command -v "$host-gcc" || true)
[ -n "$cc" ] || fail "no $host-gcc (install g++-mingw-w64-x86-64)"
command -v dpkg-source > /dev/null || fail "no dpkg-source (install dpkg-dev)"

started=$(date +%s)
# Sources, objects and logs; kept for a look after a failure.
work="$prefix/src"

# Runs a step with its output in a log file; shows the end of the log when the step fails.
step() {
  local name=$1
  shift
  echo "cross_libs.sh: $name"
  if ! "$@" > "$work/$name.log" 2>&1; then
    tail -n 40 "$work/$name.log" >&2
    fail "$name failed (log: $work/$name.log)"
  fi
}

# Fetches and unpacks a Debian source package (with Debian's patches) into a fresh folder;
# prints that folder.
fetch() {
  local package=$1 version=$2
  rm -rf "$work/$package"
  mkdir -p "$work/$package"
  (cd "$work/$package" && apt-get source -q "$package=$version") > "$work/$package-fetch.log" 2>&1 ||
    { tail -n 20 "$work/$package-fetch.log" >&2; fail "apt-get source $package=$version failed"; }
  find "$work/$package" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

# FFTW as Debian builds it for amd64 (SSE2 and AVX codelets, -O2, no -ffast-math), so the planner
# chooses among the same codelets on both systems. Windows' malloc does not align to 32 bytes,
# so FFTW aligns its own. GCC cannot keep the stack 32-byte aligned on 64-bit Windows (GCC bug
# 54412), so the assembler turns the aligned AVX moves of spilled registers into unaligned ones.
build_fftw() {
  mkdir -p "$work/fftw-build"
  cd "$work/fftw-build"
  "$fftw_src/configure" --host="$host" --prefix="$prefix" CC="$cc" \
    CFLAGS="-O2 -Wa,-muse-unaligned-vector-move" \
    --enable-static --disable-shared --disable-fortran --disable-doc --with-our-malloc \
    --disable-threads --disable-openmp --disable-mpi --enable-sse2 --enable-avx
  make -j "$jobs"
  make install
}

build_sndfile() {
  cmake -S "$sndfile_src" -B "$work/sndfile-build" \
    -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=OFF \
    -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_REGTEST=OFF \
    -DENABLE_CPACK=OFF -DENABLE_PACKAGE_CONFIG=OFF -DINSTALL_PKGCONFIG_MODULE=ON \
    -DINSTALL_MANPAGES=OFF -DCMAKE_CROSSCOMPILING_EMULATOR=
  cmake --build "$work/sndfile-build" -j "$jobs"
  cmake --install "$work/sndfile-build"
}

mkdir -p "$work"
if ! is_built fftw3 "$fftw_stamp"; then
  rm -f "$prefix/fftw3.built"
  rm -rf "$work/fftw-build"
  echo "cross_libs.sh: fetching fftw3 $fftw_version"
  fftw_src=$(fetch fftw3 "$fftw_version")
  step fftw3 build_fftw
  [ -f "$prefix/lib/libfftw3.a" ] || fail "the FFTW build installed no $prefix/lib/libfftw3.a"
  echo "$fftw_stamp" > "$prefix/fftw3.built"
fi
if ! is_built libsndfile "$sndfile_stamp"; then
  rm -f "$prefix/libsndfile.built"
  rm -rf "$work/sndfile-build"
  echo "cross_libs.sh: fetching libsndfile $sndfile_version"
  sndfile_src=$(fetch libsndfile "$sndfile_version")
  step libsndfile build_sndfile
  [ -f "$prefix/lib/libsndfile.a" ] || fail "the libsndfile build installed no $prefix/lib/libsndfile.a"
  echo "$sndfile_stamp" > "$prefix/libsndfile.built"
fi
echo "cross_libs.sh: built in $(($(date +%s) - started)) s into $prefix"
