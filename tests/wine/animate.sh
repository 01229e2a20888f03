#!/usr/bin/env bash
# pixdump animate of the Windows build, run under Wine on the pair
# animate_fixture writes: its GIF files must be the native build's byte for
# byte (both builds use Debian's giflib of one version), its messages and
# exit code the same; then Pillow reads them (tests/animate_pillow.py, with
# the .exe run through Wine).
#   tests/wine/animate.sh <native build> <windows build> <work folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
native=$(cd "$1" && pwd)
exe=$(cd "$2" && pwd)/tools/pixdump/pixdump.exe
source "$here/wine_lib.sh" "$3"

rm -rf "$work/pair" && "$native/tests/animate_fixture" "$work/pair"
for side in native windows; do
  rm -rf "$work/pair/$side"
  if [ "$side" = native ]; then
    cmd=("$native/tools/pixdump/pixdump")
  else
    cmd=(wine "$exe")
  fi
  set +e
  (cd "$work/pair" && "${cmd[@]}" animate --scale 2 -o "$side" level < /dev/null > /dev/null 2> "../$side.err")
  echo $? > "$work/$side.rc"
  set -e
  sed -i 's/\r$//; s/^pixdump: windows\//pixdump: native\//; s/into windows;/into native;/; s/into windows, at most /into native, at most /' "$work/$side.err"
done
cmp -s "$work/native.rc" "$work/windows.rc" || { echo "animate: exit codes differ"; status=1; }
diff "$work/native.err" "$work/windows.err" || { echo "animate: messages differ"; status=1; }
if diff -r "$work/pair/native" "$work/pair/windows" > /dev/null; then
  echo "animate: $(find "$work/pair/windows" -name '*.gif' | wc -l) GIF files written under Wine, the native build's byte for byte"
else
  echo "animate: the GIF files differ"; status=1
fi

# Pillow over what the .exe writes.
wrapper="$work/pixdump-wine"
printf '#!/bin/sh\nexec wine "%s" "$@" < /dev/null\n' "$exe" > "$wrapper"
chmod +x "$wrapper"
"$python" "$here/../animate_pillow.py" "$wrapper" "$work/pair" || status=1
exit $status
