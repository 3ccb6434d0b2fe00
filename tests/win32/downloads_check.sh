#!/usr/bin/env bash
# The Windows downloads as a user meets them, under wine (run through wine.sh's mode "with"):
#   downloads_check.sh zip DOWNLOADS_DIR VERSION        the portable zip
#   downloads_check.sh installer DOWNLOADS_DIR VERSION  setup.exe /S, the installed program,
#                                                       the uninstaller /S
#   downloads_check.sh running DOWNLOADS_DIR VERSION    the next version's installer and the
#                                                       uninstaller while the panel runs
# The prefix is shared with the other Windows tests: whatever this puts into it goes again.
set -eEuo pipefail
# A step that fails without a word of its own still says where.
trap 'echo "FAIL: line $LINENO: \"$BASH_COMMAND\" ended with $?" >&2' ERR
part=$1
downloads=$2
version=$3
: "${WINEPREFIX:?run through wine.sh with}" "${PULT_WINE:?}" "${PULT_WINESERVER:?}"
name=berlin-pult-$version-win64
work=$(mktemp -d)

fail() { echo "FAIL: $*"; exit 1; }
wine() { "$PULT_WINE" "$@"; }
# A Windows path of the prefix as this machine sees it.
unix_path() { wine winepath.exe -u "$1" 2>/dev/null | tr -d '\r'; }
win_env() { wine cmd.exe /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
# Waits for a condition, a bounded number of tenths of a second.
wait_for() {
    local tenths=$1
    shift
    for _ in $(seq "$tenths"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
# Windows line ends throughout, and the text of SOURCE otherwise unchanged.
check_crlf() {
    local file=$1 source=$2
    [ -s "$file" ] || fail "$file is empty"
    local bare
    bare=$(grep -n -v $'\r$' "$file" | head -3 || true)
    [ -z "$bare" ] || fail "$(basename "$file") has lines without CR LF: $bare"
    [ -z "$source" ] || tr -d '\r' <"$file" | cmp -s - "$source" ||
        fail "$(basename "$file") is not $source with CR LF"
}

check_zip() {
    local zip=$downloads/$name.zip
    [ -f "$zip" ] || fail "no $zip"
    local listed expected
    listed=$(unzip -Z1 "$zip" | sort)
    expected=$(printf '%s\n' berlin-pult/ berlin-pult/pult.exe berlin-pult/README.txt \
        berlin-pult/LICENSE.txt berlin-pult/berlin.toml | sort)
    [ "$listed" = "$expected" ] || fail "the zip holds"$'\n'"$listed"$'\n'"instead of"$'\n'"$expected"
    unzip -q "$zip" -d "$work"
    local dir=$work/berlin-pult
    # The README for Windows users, with this version in it; not the repository's.
    sed "s/@VERSION@/$version/" "$source_dir/packaging/windows/README.txt" >"$work/README.expected"
    check_crlf "$dir/README.txt" "$work/README.expected"
    head -n1 "$dir/README.txt" | grep -qF "Berlin Pult $version for Windows" ||
        fail "README.txt does not open with the program and its version"
    check_crlf "$dir/berlin.toml" "$source_dir/profiles/berlin.toml"
    check_crlf "$dir/LICENSE.txt" ""
    local license
    license=$(tr -d '\r' <"$dir/LICENSE.txt")
    for line in "MIT License" "Copyright (c) 2026 The berlin-pult developers" \
        "Permission is hereby granted, free of charge, to any person obtaining a copy" \
        "copies or substantial portions of the Software." "SOFTWARE."; do
        grep -qFx "$line" <<<"$license" || fail "LICENSE.txt lacks the line: $line"
    done
    [ "$(tail -n1 <<<"$license")" = SOFTWARE. ] || fail "LICENSE.txt does not end with the licence"

    # Every DLL the program imports is one of Windows' own (wine has each in system32): the
    # compiler's runtime is linked in.
    local dll
    while read -r dll; do
        [ -n "$(find "$WINEPREFIX/drive_c/windows/system32" -maxdepth 1 -iname "$dll")" ] ||
            fail "pult.exe needs $dll, which Windows does not bring"
    done < <(x86_64-w64-mingw32-objdump -p "$dir/pult.exe" | sed -n 's/^\s*DLL Name: //p')
    # Nor does it name a call that Windows 7, 8 and 8.1 lack: they would not start it at all.
    local newer
    newer=$(x86_64-w64-mingw32-objdump -p "$dir/pult.exe" | grep -owE \
        'SetProcessDpiAwarenessContext|GetDpiForWindow|GetDpiForSystem|AdjustWindowRectExForDpi|GetDpiForMonitor|SystemParametersInfoForDpi|GetSystemMetricsForDpi' |
        sort -u | tr '\n' ' ' || true)
    [ -z "$newer" ] || fail "pult.exe imports calls of Windows 10 only: $newer"

    # The example, in the form it is shipped, is a profile the program takes.
    local out
    out=$(cd "$dir" && wine pult.exe --check-profile berlin.toml 2>&1 | tr -d '\r') ||
        fail "pult.exe --check-profile berlin.toml: $out"
    [ "$out" = "berlin.toml: ok" ] || fail "pult.exe --check-profile berlin.toml said: $out"
}

# --- installer ---
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\berlin-pult'
# A value that is not there reads as empty, for the check that wants it to say so.
reg_value() { { wine reg.exe query "$key" /v "$1" 2>/dev/null || true; } | tr -d '\r' |
    sed -n "s/^ *$1 *REG_[A-Z_]* *//p"; }
key_gone() { ! wine reg.exe query "$key" >/dev/null 2>&1; }
pid_gone() { ! kill -0 "$1" 2>/dev/null; }
window_shown() { xdotool search --name '^Berlin Pult$' >/dev/null 2>&1; }
shown_or_gone() { window_shown || pid_gone "$1"; }
# Starts a panel, waits for its window and closes it as a user would. The weather service is a
# closed port on loopback: the first fetch fails at once and puts the title up.
run_panel() {
    wine "$1" --metar-url 'http://127.0.0.1:9/metar?id={icao}' >"$work/run.log" 2>&1 &
    local panel=$!
    wait_for 1200 shown_or_gone "$panel" && window_shown ||
        { cat "$work/run.log"; fail "$1: no window \"Berlin Pult\" within 120 s (or it ended)"; }
    wine taskkill.exe /im pult.exe >/dev/null 2>&1 || fail "taskkill found no pult.exe"
    wait_for 600 pid_gone "$panel" || fail "$1 did not end within 60 s of its window's close"
    wait "$panel" || { cat "$work/run.log"; fail "$1 ended with $?"; }
}
# Ends every wine process of the prefix that a step left running, and waits till they have.
settle() { timeout 120 "$PULT_WINESERVER" -w || fail "wine did not come to rest within 120 s"; }

# Installs silently (into the Windows folder given, else the default one) and checks what went
# where; sets inst_win and inst, the folder as Windows and as this machine name it.
install() {
    local setup=$downloads/$name-setup.exe target=${1:-}
    if [ -n "$target" ]; then
        # /D= takes the rest of the command line, blanks and all, as a user types it: given as
        # words of their own, wine joins them with blanks and quotes none.
        local words
        read -ra words <<<"/D=$target"
        wine "$setup" /S /AUTOSTART=1 "${words[@]}" || fail "setup.exe /S /D=$target ended with $?"
    else
        wine "$setup" /S || fail "setup.exe /S ended with $?"
        target=$localappdata'\Programs\berlin-pult'
    fi
    inst_win=$target
    inst=$(unix_path "$inst_win")
    local files
    files=$(cd "$inst" 2>/dev/null && ls | sort | tr '\n' ' ' || true)
    [ "$files" = "LICENSE.txt README.txt berlin.toml pult.exe uninstall.exe " ] ||
        fail "$inst_win holds: $files"
    local file
    for file in pult.exe README.txt LICENSE.txt berlin.toml; do
        cmp -s "$inst/$file" "$work/berlin-pult/$file" || fail "the installed $file is not the zip's"
    done
    [ -f "$shortcut" ] || fail "no Start-menu entry $shortcut"
    strings -a "$shortcut" | grep -qFx "$inst_win\\pult.exe" || fail "the Start-menu entry points elsewhere"
    [ -f "$profile_shortcut" ] || fail "no Start-menu entry for the profile folder"
    strings -a "$profile_shortcut" | grep -qFx "$(win_env APPDATA)\\berlin-pult" ||
        fail "the profile folder's Start-menu entry points elsewhere"
    [ -d "$user_dir" ] || fail "the installer did not make the profile folder"

    local expect
    for expect in "DisplayName=Berlin Pult" "DisplayVersion=$version" \
        "Publisher=The berlin-pult developers" "DisplayIcon=$inst_win\\pult.exe,0" \
        "InstallLocation=$inst_win" "UninstallString=\"$inst_win\\uninstall.exe\"" \
        "QuietUninstallString=\"$inst_win\\uninstall.exe\" /S" "NoModify=0x1" "NoRepair=0x1"; do
        local got
        got=$(reg_value "${expect%%=*}")
        [ "$got" = "${expect#*=}" ] || fail "$key ${expect%%=*} is '$got', not '${expect#*=}'"
    done
    local kib
    kib=$(reg_value EstimatedSize)
    kib=$((kib))
    local exe_kib=$(($(stat -c %s "$inst/pult.exe") / 1024))
    [ "$kib" -ge "$exe_kib" ] && [ "$kib" -le $((exe_kib * 2)) ] ||
        fail "EstimatedSize $kib KiB for a pult.exe of $exe_kib KiB"
}

uninstall() {
    # The uninstaller copies itself away and returns at once; that copy is done when wine is.
    wine "$inst_win\\uninstall.exe" /S || fail "uninstall.exe /S ended with $?"
    settle
    key_gone || fail "the uninstaller left $key"
    [ ! -e "$shortcut" ] && [ ! -e "$profile_shortcut" ] || fail "the uninstaller left a Start-menu entry"
    [ -z "$(autostart)" ] || fail "the uninstaller left the start at sign-in"
}
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
autostart() { { wine reg.exe query "$run_key" /v "Berlin Pult" 2>/dev/null || true; } | tr -d '\r' |
    sed -n 's/^ *Berlin Pult *REG_SZ *//p'; }

check_installer() {
    local setup=$downloads/$name-setup.exe
    [ -f "$setup" ] || fail "no $setup"
    # No administrator: the installer asks Windows for the user's own rights only.
    wrestool -x --raw -t 24 "$setup" | grep -q 'requestedExecutionLevel level="asInvoker"' ||
        fail "setup.exe does not run as the invoking user"
    unzip -q "$downloads/$name.zip" -d "$work"
    localappdata=$(win_env LOCALAPPDATA)
    appdata=$(unix_path "$(win_env APPDATA)")
    [ -d "$appdata" ] || fail "no %APPDATA% folder ($appdata)"
    shortcut="$appdata/Microsoft/Windows/Start Menu/Programs/Berlin Pult.lnk"
    profile_shortcut="$appdata/Microsoft/Windows/Start Menu/Programs/Berlin Pult profile folder.lnk"
    user_dir=$appdata/berlin-pult

    install
    [ -z "$(autostart)" ] || fail "an install without /AUTOSTART=1 starts the panel at sign-in"
    local out
    out=$(wine "$inst_win\\pult.exe" --version 2>/dev/null | tr -d '\r') || fail "pult.exe --version: $out"
    [ "$out" = "berlin-pult $version" ] || fail "pult.exe --version said: $out"

    # The installed program comes up, and keeps the user's place in the user's folder, not in
    # its own; the portable one, beside it, keeps its place beside itself.
    run_panel "$inst_win\\pult.exe"
    [ -f "$user_dir/pult-coor.txt" ] || fail "the installed program wrote no %APPDATA%\\berlin-pult\\pult-coor.txt"
    [ ! -e "$inst/pult-coor.txt" ] || fail "the installed program wrote its position file beside itself"
    # A file no panel writes, so that a save onto it shows.
    printf 'not a place\r\n' >"$user_dir/pult-coor.txt"
    run_panel "$(wine winepath.exe -w "$work/berlin-pult/pult.exe" 2>/dev/null | tr -d '\r')"
    [ -f "$work/berlin-pult/pult-coor.txt" ] || fail "the portable program wrote no pult-coor.txt beside itself"
    [ "$(cat "$user_dir/pult-coor.txt")" = $'not a place\r' ] ||
        fail "the portable program wrote the installed one's position file"

    # The user's files, and a file of the user's in the program's folder, stay.
    printf '# mine\r\n' >"$user_dir/profile.toml"
    echo notes >"$inst/notes.txt"
    local before
    before=$(cd "$user_dir" && sha256sum pult-coor.txt profile.toml)
    uninstall
    [ "$(ls "$inst")" = notes.txt ] || fail "after the uninstaller the folder holds: $(ls "$inst")"
    [ "$(cd "$user_dir" && sha256sum pult-coor.txt profile.toml)" = "$before" ] ||
        fail "the uninstaller changed the user's files"
    rm -rf "$inst"

    # A folder of the user's choice, with a blank in its name: the program's registration says
    # exactly where, and the uninstaller leaves nothing there.
    install "$localappdata"'\Pult Test'
    [ "$(autostart)" = "\"$inst_win\\pult.exe\"" ] ||
        fail "setup.exe /AUTOSTART=1 registered the start at sign-in as '$(autostart)'"
    uninstall
    [ ! -e "$inst" ] || fail "the uninstaller left $inst_win: $(ls "$inst")"
}

# The next version's installer, built here as a release would be, its pult.exe told apart by a
# marker at its end (Windows reads no further than the program's sections).
build_next_installer() {
    next_version=$(awk -F. '{ printf "%d.%d.%d", $1, $2, $3 + 1 }' <<<"$version")
    marker="next-version-marker-$next_version"
    cp -r "$work/berlin-pult" "$work/next"
    printf '%s' "$marker" >>"$work/next/pult.exe"
    makensis -V1 -DVERSION="$next_version" -DSTAGE="$work/next" \
        -DOUTFILE="$work/next-setup.exe" "$source_dir/packaging/windows/installer.nsi" ||
        fail "makensis could not build the next version's installer"
}
has_marker() { [ "$(tail -c ${#marker} "$1")" = "$marker" ]; }
# Starts a panel and leaves it running; sets started to its process.
panel_windows() { { xdotool search --name '^Berlin Pult$' 2>/dev/null || true; } | wc -l; }
start_panel() {
    local before
    before=$(panel_windows)
    # wine itself, not a shell around it: the process is the panel's, to be stopped below.
    "$PULT_WINE" "$1" --metar-url 'http://127.0.0.1:9/metar?id={icao}' >>"$work/run.log" 2>&1 &
    started=$!
    windows_more() { [ "$(panel_windows)" -gt "$before" ]; }
    wait_for 1200 windows_more || { cat "$work/run.log"; fail "$1: no new window within 120 s"; }
}
# A position file no panel writes: a panel's save onto it shows.
plant_place() { printf 'not a place\r\n' >"$1"; }
is_place() { [ "$(tr -d '\r' <"$1" | grep -cxE ' *-?[0-9]+ *')" = 2 ]; }

# The installer and the uninstaller while the panel runs: the panel started from the folder is
# closed as its close box would close it (it saves its place) and only then replaced or removed;
# a portable one elsewhere is left running; one that will not close leaves everything as it was
# and the run fails.
check_running() {
    local setup=$downloads/$name-setup.exe
    unzip -q "$downloads/$name.zip" -d "$work"
    localappdata=$(win_env LOCALAPPDATA)
    appdata=$(unix_path "$(win_env APPDATA)")
    shortcut="$appdata/Microsoft/Windows/Start Menu/Programs/Berlin Pult.lnk"
    profile_shortcut="$appdata/Microsoft/Windows/Start Menu/Programs/Berlin Pult profile folder.lnk"
    user_dir=$appdata/berlin-pult
    build_next_installer
    install

    start_panel "$inst_win\\pult.exe"
    local installed=$started
    start_panel "$(wine winepath.exe -w "$work/berlin-pult/pult.exe" 2>/dev/null | tr -d '\r')"
    local portable=$started
    plant_place "$user_dir/pult-coor.txt"
    wine "$work/next-setup.exe" /S || fail "the next version's setup.exe /S over a running panel ended with $?"
    wait_for 600 pid_gone "$installed" || fail "the running panel was not closed by the update"
    is_place "$user_dir/pult-coor.txt" || fail "the panel closed by the update saved no place"
    has_marker "$inst/pult.exe" || fail "the update left the old pult.exe in place"
    [ "$(reg_value DisplayVersion)" = "$next_version" ] || fail "the update did not register $next_version"
    kill -0 "$portable" 2>/dev/null || fail "the update closed the portable panel of another folder"

    # A panel that does not answer (stopped) holds its program: nothing changes, the run fails.
    start_panel "$inst_win\\pult.exe"
    local stuck=$started
    kill -STOP "$stuck"
    local rc=0
    wine "$setup" /S || rc=$?
    [ "$rc" = 2 ] || fail "setup.exe /S over a panel that would not close ended with $rc, not 2"
    has_marker "$inst/pult.exe" || fail "the refused update replaced pult.exe"
    [ "$(reg_value DisplayVersion)" = "$next_version" ] || fail "the refused update changed the entry"
    # In place (_?=), the uninstaller's own code is the run's.
    rc=0
    wine "$inst_win\\uninstall.exe" /S "_?=$inst_win" || rc=$?
    [ "$rc" = 2 ] || fail "uninstall.exe /S beside a panel that would not close ended with $rc, not 2"
    [ -f "$inst/pult.exe" ] && ! key_gone || fail "the refused uninstall removed the program or its entry"
    kill -CONT "$stuck"

    plant_place "$user_dir/pult-coor.txt"
    wine "$inst_win\\uninstall.exe" /S "_?=$inst_win" || fail "uninstall.exe /S beside a running panel ended with $?"
    pid_gone "$stuck" || fail "the uninstaller left the running panel"
    key_gone || fail "the uninstaller left $key"
    is_place "$user_dir/pult-coor.txt" || fail "the panel closed by the uninstaller saved no place"
    [ ! -e "$inst/pult.exe" ] || fail "the uninstaller left pult.exe behind"
    kill -0 "$portable" 2>/dev/null || fail "the uninstaller closed the portable panel of another folder"

    # Signing out ends the panel without a close: it saves its place all the same.
    local coor=$work/berlin-pult/pult-coor.txt
    plant_place "$coor"
    wine wineboot.exe --end-session --force >/dev/null 2>&1 || true
    wait_for 600 pid_gone "$portable" || fail "the panel outlived the end of the session"
    is_place "$coor" || fail "the end of the session saved no place: $(cat "$coor")"
}

# Leaves the prefix as it was: what an install left behind, the user folder this made, and the
# uninstallers' copies of themselves.
saved_user_dir=
cleanup() {
    set +e
    timeout 60 "$PULT_WINESERVER" -k 2>/dev/null
    if [ -n "${appdata:-}" ]; then
        rm -rf "$(unix_path "$localappdata"'\Programs\berlin-pult')" "$(unix_path "$localappdata"'\Pult Test')" \
            "$shortcut" "$profile_shortcut" "$user_dir"
        wine reg.exe delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v "Berlin Pult" /f >/dev/null 2>&1
        wine reg.exe delete "$key" /f >/dev/null 2>&1
        local temp
        temp=$(unix_path "$(win_env TEMP)")
        [ -d "$temp" ] && find "$temp" -maxdepth 1 -name '~nsu*.tmp' -newer "$work" -exec rm -rf {} +
    fi
    [ -n "$saved_user_dir" ] && mv "$saved_user_dir" "$udir"
    timeout 60 "$PULT_WINESERVER" -w
    rm -rf "$work"
}
trap cleanup EXIT

source_dir=$(realpath "$(dirname "$0")/../..")
case "$part" in
zip) check_zip ;;
installer | running)
    # A user folder another test left is put aside, so this one starts without it.
    udir=$(unix_path "$(win_env APPDATA)")/berlin-pult
    if [ -e "$udir" ]; then
        saved_user_dir=$work/saved-user-dir
        mv "$udir" "$saved_user_dir"
    fi
    if [ "$part" = installer ]; then check_installer; else check_running; fi
    ;;
*) echo "usage: $0 zip|installer|running DOWNLOADS_DIR VERSION" >&2; exit 2 ;;
esac
echo "ok: the $part"
