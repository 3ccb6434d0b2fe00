#!/usr/bin/env bash
# The Windows backend under wine on a private Xvfb display.
#   check.sh prefix SOURCE_DIR WORK_DIR   makes the wine prefix WORK_DIR/prefix afresh; run once
#                                         per test run, before every test that starts wine
#   check.sh run SOURCE_DIR WORK_DIR      cross-compiles the backend with a test program and runs
#                                         it in that prefix
#   check.sh stop SOURCE_DIR WORK_DIR     ends the prefix's wine server and removes the prefix;
#                                         run after those tests
# Making a prefix costs most of a minute on a busy machine, so the tests share one.
set -euo pipefail
mode=$1
src=$(cd "$2" && pwd)
work=$3
mkdir -p "$work"
prefix=$work/prefix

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

export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# Bounds, not waits: each is many times what an idle machine needs, and ends a hung wine.
kWinebootSeconds=300
kServerSeconds=60
kCheckSeconds=300

if [ "$mode" = stop ]; then
    [ -d "$prefix" ] && timeout "$kServerSeconds" "$wineserver" -k 2>/dev/null || true
    rm -rf "$prefix"
    exit 0
fi

tmp=$(mktemp -d)
xvfb=
cleanup() {
    # Whatever this run left of wine goes with it; the prefix stays for the next test.
    [ -d "$prefix" ] && timeout "$kServerSeconds" "$wineserver" -k 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT

startXvfb() {
    # -noreset: wine's programs come and go, and a server whose last client leaves would reset
    # (and end, closing every connection) under the next one.
    Xvfb -noreset -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
    xvfb=$!
    # Xvfb writes its display number once it takes connections.
    for _ in $(seq 600); do
        [ -s "$tmp/display" ] && break
        kill -0 "$xvfb" 2>/dev/null || break
        sleep 0.1
    done
    [ -s "$tmp/display" ] || { echo "Xvfb did not start"; cat "$tmp/xvfb.log"; exit 1; }
    export DISPLAY=:$(cat "$tmp/display")
}

case "$mode" in
prefix)
    rm -rf "$prefix"
    startXvfb
    echo "creating a wine prefix on $DISPLAY"
    timeout "$kWinebootSeconds" "$wine" wineboot -i >"$tmp/wineboot.log" 2>&1 ||
        { cat "$tmp/wineboot.log"; rm -rf "$prefix"; exit 1; }
    # The prefix is whole once its server has written everything and ended.
    timeout "$kServerSeconds" "$wineserver" -w || { echo "wine server did not end"; exit 1; }
    touch "$prefix/.made"
    ;;
run)
    [ -e "$prefix/.made" ] || { echo "no wine prefix in $prefix (made by: $0 prefix)"; exit 1; }
    # The catalogue comes from the built-in profile: its text compiled in, read with the
    # header-only toml++ (only that folder of the host's headers is seen, not the rest of
    # /usr/include).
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

    startXvfb
    echo "running the check on $DISPLAY"
    timeout "$kCheckSeconds" "$wine" "$work/windows_check.exe"
    ;;
*)
    echo "usage: $0 prefix|run|stop SOURCE_DIR WORK_DIR" >&2
    exit 2
    ;;
esac
