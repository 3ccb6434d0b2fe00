#!/usr/bin/env bash
# Windows programs under wine on a private Xvfb display.
#   wine.sh prefix WORK_DIR            makes the wine prefix WORK_DIR/prefix afresh; run once per
#                                      test run, before every test that starts wine
#   wine.sh run WORK_DIR PROGRAM ARG…  runs a program of the Windows build in that prefix, on a
#                                      display of its own, and exits with the program's code
#   wine.sh with WORK_DIR PROGRAM ARG… runs a Linux test program that starts Windows programs
#                                      itself: it finds the prefix, a private display and wine
#                                      in WINEPREFIX, DISPLAY, PULT_WINE and PULT_WINESERVER
#   wine.sh stop WORK_DIR              ends the prefix's wine server and removes the prefix; run
#                                      after those tests
# Making a prefix costs most of a minute on a busy machine, so the tests share one.
set -euo pipefail
mode=$1
work=$2
shift 2
mkdir -p "$work"
prefix=$work/prefix

wine=$(command -v wine64 || true)
[ -z "$wine" ] && [ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
[ -z "$wine" ] && wine=$(command -v wine || true)
wineserver=$(command -v wineserver || true)
[ -z "$wineserver" ] && [ -x /usr/lib/wine/wineserver ] && wineserver=/usr/lib/wine/wineserver
for tool in Xvfb "$wine" "$wineserver"; do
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
kHostSeconds=540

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
    program=$1
    shift
    [ -f "$program" ] || { echo "no $program: the Windows build did not make it"; exit 1; }
    startXvfb
    echo "running $(basename "$program") on $DISPLAY"
    timeout "$kCheckSeconds" "$wine" "$program" "$@"
    ;;
with)
    [ -e "$prefix/.made" ] || { echo "no wine prefix in $prefix (made by: $0 prefix)"; exit 1; }
    startXvfb
    export PULT_WINE=$wine PULT_WINESERVER=$wineserver
    timeout "$kHostSeconds" "$@"
    ;;
*)
    echo "usage: $0 prefix|run|with|stop WORK_DIR [PROGRAM ARG…]" >&2
    exit 2
    ;;
esac
