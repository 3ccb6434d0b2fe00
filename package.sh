#!/usr/bin/env bash
# Builds the downloads into this folder.
#   ./package.sh           the Debian package berlin-pult_<version>_<arch>.deb
#                          (install it with: sudo apt install ./berlin-pult_<version>_<arch>.deb)
#   ./package.sh windows   berlin-pult-<version>-win64.zip (portable) and
#                          berlin-pult-<version>-win64-setup.exe (per-user installer),
#                          printing the sizes of pult.exe and of both files
# PULT_JOBS bounds the build's parallel jobs (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = windows ]; then
    scripts/packages.sh windows
    cmake -S . -B build-package-win -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DPULT_BUILD_TESTS=OFF >/dev/null
    cmake --build build-package-win -j"${PULT_JOBS:-$(nproc)}"
    packaging/windows/make-downloads.sh build-package-win .
    exit 0
fi
[ $# -eq 0 ] || { echo "usage: $0 [windows]" >&2; exit 2; }
scripts/packages.sh package
# Debian's own build flags, hardening included, as a package built by Debian would have them.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CXXFLAGS="$CXXFLAGS $CPPFLAGS"
# The package holds the Linux program only; the Windows one would also be given these Linux
# link flags, which MinGW's linker does not take.
cmake -B build-package -S . -DCMAKE_BUILD_TYPE=Release -DPULT_BUILD_TESTS=OFF \
    -DPULT_BUILD_BENCH=OFF -DPULT_SKIP_WINDOWS=ON >/dev/null
cmake --build build-package -j"$(nproc)"
cpack --config build-package/CPackConfig.cmake -B build-package/deb
cp build-package/deb/berlin-pult_*.deb .
ls berlin-pult_*.deb
