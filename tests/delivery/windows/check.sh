#!/usr/bin/env bash
# Cross-compiles the Windows desktop backend with a test program and runs it under wine on a
# private Xvfb display, in a wine prefix of its own that is made on the spot and removed after.
# Usage: check.sh SOURCE_DIR WORK_DIR
set -euo pipefail
src=$(cd "$1" && pwd)
work=$2
mkdir -p "$work"

cxx=x86_64-w64-mingw32-g++-posix
wine=$(command -v wine64 || true)
[ -z "$wine" ] && [ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
[ -z "$wine" ] && wine=$(command -v wine || true)
wineserver=$(command -v wineserver || true)
[ -z "$wineserver" ] && [ -x /usr/lib/wine/wineserver ] && wineserver=/usr/lib/wine/wineserver
for tool in "$cxx" Xvfb "$wine" "$wineserver"; do
    if [ -z "$tool" ] || ! command -v "$tool" >/dev/null; then
        echo "skipped: missing ${tool:-wine} (scripts/packages.sh test installs it)"
        exit 77
    fi
done

tmp=$(mktemp -d)
xvfb=
cleanup() {
    if [ -d "$tmp/prefix" ]; then
        WINEPREFIX=$tmp/prefix timeout 20 "$wineserver" -k 2>/dev/null || true
    fi
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT

# The catalogue comes from the built-in profile: its text compiled in, read with the header-only
# toml++ (only that folder of the host's headers is seen, not the rest of /usr/include).
cmake -DINPUT="$src/profiles/berlin.toml" -DOUTPUT="$tmp/berlin.toml.inc" \
    -P "$src/cmake/embed_bytes.cmake"
mkdir -p "$tmp/include"
ln -s /usr/include/toml++ "$tmp/include/toml++"

echo "compiling with $cxx"
"$cxx" -std=c++20 -O1 -Wall -Wextra -static \
    -I"$src/src/delivery" -I"$src/src/panel" -I"$src/src/weather" -I"$src/src/profile" \
    -I"$tmp" -isystem "$tmp/include" \
    -DTOML_HEADER_ONLY=1 -DTOML_EXCEPTIONS=0 -DTOML_ENABLE_FORMATTERS=0 \
    "$src/tests/delivery/windows/windows_check.cpp" "$src/src/delivery/WindowsDesktop.cpp" \
    "$src/src/delivery/TextKeys.cpp" "$src/src/panel/PhraseCatalogue.cpp" \
    "$src/src/profile/ProfileReader.cpp" "$src/src/profile/PhraseTemplate.cpp" \
    "$src/src/profile/Utf8Text.cpp" "$src/src/profile/TomlGuard.cpp" \
    "$src/src/profile/BuiltinProfile.cpp" \
    -o "$work/windows_check.exe" -luser32 -lgdi32

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
for _ in $(seq 200); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "Xvfb did not start"; cat "$tmp/xvfb.log"; exit 1; }

export DISPLAY=:$(cat "$tmp/display")
export WINEPREFIX=$tmp/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
echo "creating a wine prefix on $DISPLAY"
timeout 300 "$wine" wineboot -i >"$tmp/wineboot.log" 2>&1 || { cat "$tmp/wineboot.log"; exit 1; }
timeout 60 "$wineserver" -w || true

echo "running the check"
timeout 180 "$wine" "$work/windows_check.exe"
