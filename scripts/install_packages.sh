#!/usr/bin/env bash
# Installs the Debian 12 packages one part of the project needs, as root or through sudo, on a
# machine whose package lists may still be empty:
#   bash scripts/install_packages.sh app       # building the generator alone
#   bash scripts/install_packages.sh test      # building everything and running every test
#   bash scripts/install_packages.sh windows   # cross-building the Windows programs, Wine
set -euo pipefail

case "${1:-}" in
  # libssl-dev: libcrypto computes mpxset's manifest digests.
  app) packages=(cmake make g++ libssl-dev) ;;
  test)
    # mount (the tmpfs the disk-filling tests write into) is a package apart from util-linux
    # (setpriv, for running a test as an ordinary user). libssl-dev: libcrypto, mpxset's digests
    # and the tests' own SHA-256; openssl: the benchmark's digest bound. nlohmann-json3-dev: the
    # tests read mpxcheck's JSON with it. chromium: the proof's HTML page printed to PDF headless.
    packages=(cmake make g++ git ca-certificates pkg-config util-linux mount
      libgtest-dev libbenchmark-dev clang libclang-rt-14-dev libssl-dev openssl
      libsndfile1-dev libfftw3-dev python3 python3-numpy sox libxml2-utils librsvg2-bin
      nlohmann-json3-dev chromium) ;;
  # dpkg-dev and make: the analyser's libraries are built from Debian's source packages.
  # mpxset.exe's digests use Windows' BCrypt, whose import library comes with mingw-w64.
  windows) packages=(g++-mingw-w64-x86-64 wine wine64 dpkg-dev make cmake pkg-config) ;;
  *)
    echo "usage: bash scripts/install_packages.sh app|test|windows" >&2
    exit 2 ;;
esac

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install_packages.sh: error: installing packages needs root, and sudo is not installed;" \
      "run this as root" >&2
    exit 1
  fi
  as_root=(sudo)
fi

# scripts/cross_libs.sh fetches the sources of FFTW and libsndfile with apt-get source, which
# needs a deb-src entry: one is added for the suites the machine already uses.
if [ "$1" = windows ] &&
  ! grep -Eqs '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
    /etc/apt/sources.list.d/*.sources; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      "${as_root[@]}" tee /etc/apt/sources.list.d/mpxtone-deb-src.sources > /dev/null
  else
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list |
      "${as_root[@]}" tee /etc/apt/sources.list.d/mpxtone-deb-src.list > /dev/null
  fi
fi

# A fresh machine has no package lists yet: nothing can be installed before they are fetched.
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "${packages[@]}"
