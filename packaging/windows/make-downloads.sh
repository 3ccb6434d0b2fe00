#!/usr/bin/env bash
# Makes the two Windows downloads from a Windows build folder (one configured with
# cmake/mingw-w64.cmake and built):
#   berlin-pult-<version>-win64.zip        the portable program in a folder berlin-pult/
#   berlin-pult-<version>-win64-setup.exe  the per-user installer (installer.nsi beside this)
# Usage: make-downloads.sh WINDOWS_BUILD_DIR OUT_DIR
# Prints the sizes of pult.exe and of both files.
set -euo pipefail
build=$(realpath "$1")
out=$(mkdir -p "$2" && realpath "$2")
here=$(dirname "$(realpath "$0")")
source_dir=$(realpath "$here/../..")

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
[ -n "$version" ] || { echo "$build holds no configured build (no version in CMakeCache.txt)" >&2; exit 1; }
[ -f "$build/pult.exe" ] || { echo "$build/pult.exe is missing: build it first" >&2; exit 1; }
name=berlin-pult-$version-win64

# Extracting a newer zip over an older one keeps the position file beside pult.exe: the folder
# carries no version.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/berlin-pult"
dir=$stage/berlin-pult
x86_64-w64-mingw32-strip -o "$dir/pult.exe" "$build/pult.exe"
# The texts a user opens in Notepad, with Windows line ends.
crlf() { sed 's/\r*$/\r/' "$1" >"$2"; }
# The README for Windows users, not the developers' one of the repository.
sed "s/@VERSION@/$version/" "$here/README.txt" >"$stage/README.txt"
crlf "$stage/README.txt" "$dir/README.txt"
# The licence text of packaging/copyright, out of Debian's layout.
awk '/^Copyright: / && !c { c = substr($0, 12) }
     /^License: MIT/ { on = 1; print "MIT License"; print ""; print "Copyright (c) " c; print ""; next }
     on && /^ \.$/ { print ""; next }
     on && /^ / { print substr($0, 2); next }
     on { on = 0 }' "$source_dir/packaging/copyright" >"$stage/LICENSE"
crlf "$stage/LICENSE" "$dir/LICENSE.txt"
# An example only: named profile.toml it would be read in place of the built-in profile.
crlf "$source_dir/profiles/berlin.toml" "$dir/berlin.toml"

rm -f "$out/$name.zip" "$out/$name-setup.exe"
(cd "$stage" && zip -q -X -r "$out/$name.zip" berlin-pult)

# The installer shows the program's icon, and the panel's icon on the first and last pages'
# picture (164 x 314, a plain 24-bit bitmap as the wizard takes it).
looks=()
[ -f "$build/pult.ico" ] && looks+=(-DICON="$build/pult.ico")
rsvg-convert -w 128 -h 128 -o "$stage/icon.png" "$source_dir/packaging/de.berlin_pult.pult.svg"
convert -size 164x314 'xc:#1d3557' "$stage/icon.png" -geometry +18+60 -composite \
    -type TrueColor BMP3:"$stage/wizard.bmp"
looks+=(-DWIZARD_BITMAP="$stage/wizard.bmp")
makensis -V2 -DVERSION="$version" -DSTAGE="$dir" -DOUTFILE="$out/$name-setup.exe" "${looks[@]}" \
    "$here/installer.nsi"

size() { stat -c '%n %s' "$1" | awk '{ n = split($1, p, "/")
    printf "%-34s %9d bytes (%.2f MiB)\n", p[n], $2, $2 / 1048576 }'; }
size "$dir/pult.exe"
size "$out/$name.zip"
size "$out/$name-setup.exe"
