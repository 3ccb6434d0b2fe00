#!/usr/bin/env bash
# Builds the Debian package berlin-pult_<version>_<arch>.deb into this folder.
# Install it with: sudo apt install ./berlin-pult_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")"
scripts/packages.sh package
# Debian's own build flags, hardening included, as a package built by Debian would have them.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CXXFLAGS="$CXXFLAGS $CPPFLAGS"
cmake -B build-package -S . -DCMAKE_BUILD_TYPE=Release -DPULT_BUILD_TESTS=OFF \
    -DPULT_BUILD_BENCH=OFF >/dev/null
cmake --build build-package -j"$(nproc)"
cpack --config build-package/CPackConfig.cmake -B build-package/deb
cp build-package/deb/berlin-pult_*.deb .
ls berlin-pult_*.deb
