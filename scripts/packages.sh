#!/usr/bin/env bash
# Installs the Debian packages a command needs, when they are missing.
# Usage: scripts/packages.sh run|test|package|windows
set -euo pipefail

# Installed without the recommended extras, so what the panel and its tests need at run time is
# named here: ca-certificates for the weather service's HTTPS, xfonts-base for xterm's fonts.
# qt6-wayland lets the panel come up on a Wayland desktop without X11; fonts-liberation2 holds
# the font whose metrics the panel's captions fit.
run_packages=(cmake g++ make pkg-config qt6-base-dev libgl-dev libx11-dev libxtst-dev libfontconfig-dev libtomlplusplus-dev
    libcurl4-openssl-dev
    ca-certificates qt6-wayland fonts-liberation2)
test_packages=("${run_packages[@]}" libgtest-dev googletest libbenchmark-dev clang libclang-rt-14-dev
    libxi-dev xvfb xfonts-base openbox xterm xdotool x11-utils x11-xserver-utils imagemagick g++-mingw-w64-x86-64 wine64 weston xwayland)
# CPack's Debian generator asks dpkg-shlibdeps (dpkg-dev, which needs file) for the dependencies;
# the package's checks validate its menu entry, metadata and manual page and run lintian.
package_packages=("${run_packages[@]}" dpkg-dev file)
test_packages+=(dpkg-dev file desktop-file-utils appstream lintian man-db)
# The Windows program's icon is drawn from the SVG (rsvg-convert) and packed (icotool) at build
# time; wrestool lists the resources for their check. The Windows downloads: pult.exe
# cross-compiled (toml++'s headers from the host), the zip and the NSIS installer; their checks
# unpack the zip and read the installer's manifest. The installer's picture is drawn with
# ImageMagick.
windows_packages=(cmake make g++-mingw-w64-x86-64-posix libtomlplusplus-dev librsvg2-bin icoutils nsis zip imagemagick)
test_packages+=(librsvg2-bin icoutils nsis zip unzip)

case "${1:-}" in
run) wanted=("${run_packages[@]}") ;;
test) wanted=("${test_packages[@]}") ;;
package) wanted=("${package_packages[@]}") ;;
windows) wanted=("${windows_packages[@]}") ;;
*) echo "usage: $0 run|test|package|windows" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
    echo "These Debian packages are missing: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install -y ${missing[*]}" >&2
    exit 1
fi
