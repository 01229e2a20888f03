#!/usr/bin/env bash
# The PNG writers and readers of the Windows build, run under Wine: the
# .exe writes every kind of PNG file we write, which Pillow and ImageMagick
# check and which must be the native build's byte for byte (both builds use
# Debian's libspng and zlib of one version); then it reads the files Pillow
# writes and compares what it makes of each with the list. Also checks that
# the .exe needs no DLL beyond KERNEL32 and msvcrt.
#   tests/wine/png_kinds.sh <native build> <windows build> <work folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
native=$(cd "$1" && pwd)/tests/png_kinds
exe=$(cd "$2" && pwd)/tests/png_kinds.exe
source "$here/wine_lib.sh" "$3"

dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
[ "$dlls" = "kernel32.dll msvcrt.dll " ] || { echo "png_kinds.exe needs $dlls"; status=1; }

rm -rf "$work/ours" "$work/native" && mkdir -p "$work/ours" "$work/native"
wine "$exe" write "$work/ours" < /dev/null | tr -d '\r' || status=1
"$native" write "$work/native" || status=1
if diff -rq -x expected.json "$work/native" "$work/ours"; then
  echo "$(find "$work/ours" -name '*.png' | wc -l) PNG files written under Wine, the native build's byte for byte"
else
  status=1
fi
"$python" "$here/../independent_png_reader.py" pillow "$work/ours" || status=1
"$python" "$here/../independent_png_reader.py" magick "$work/ours" || status=1
"$python" "$here/../independent_png_reader.py" foreign "$work/pillow" || status=1
wine "$exe" read "$work/pillow" < /dev/null | tr -d '\r' || status=1
exit $status
