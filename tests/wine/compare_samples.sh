#!/usr/bin/env bash
# Runs each Windows tool under Wine and its native build on the sample data
# and compares them: BMP files byte for byte, exit codes exactly, console
# output with the Windows newlines read as "\n". Also checks that each .exe
# needs no DLL beyond those every Windows has.
#   tests/wine/compare_samples.sh <native build> <windows build> <work folder>
set -euo pipefail
native=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
source "$(dirname "$0")/wine_lib.sh" "$3"

for exe in "$windows"/tools/*/*.exe; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
  for dll in $dlls; do
    case "$dll" in
      kernel32.dll|msvcrt.dll|api-ms-win-*|ucrtbase.dll|advapi32.dll|user32.dll) ;;
      *) echo "$(basename "$exe") needs $dll, which Windows does not have"; status=1 ;;
    esac
  done
done

rm -rf "$work/data" && mkdir -p "$work/data"
"$native/samples/make_samples" "$work/data"
# run_labelled LABEL TOOL ARGS...: one run of TOOL on each side, in a
# folder and with files named LABEL.
run_labelled() {
  local label=$1 exe_name=$2; shift 2
  local tool=$label
  for side in native windows; do
    rm -rf "$work/$side/$tool" && mkdir -p "$work/$side/$tool"
    if [ "$side" = native ]; then
      cmd=("$native/tools/$exe_name/$exe_name")
    else
      cmd=(wine "$windows/tools/$exe_name/$exe_name.exe")
    fi
    set +e
    (cd "$work/$side/$tool" && "${cmd[@]}" "$@" > "../$tool.out" < /dev/null)
    echo $? > "$work/$side/$tool.rc"
    set -e
  done
  sed -i 's/\r$//' "$work/windows/$tool.out"
  # pixdump.json records its inputs' modification times; a Windows build
  # reads them to the second, so both sides are compared to the second.
  find "$work/native/$tool" "$work/windows/$tool" -name pixdump.json \
    -exec sed -i -E 's/(_modified": "[^".]*)\.[0-9]+Z"/\1Z"/' {} +
  local same=yes
  cmp -s "$work/native/$tool.rc" "$work/windows/$tool.rc" || { echo "$tool: exit codes differ"; same=no; }
  cmp -s "$work/native/$tool.out" "$work/windows/$tool.out" || { echo "$tool: console output differs"; same=no; }
  diff -r "$work/native/$tool" "$work/windows/$tool" > /dev/null || { echo "$tool: files differ"; same=no; }
  local count
  count=$(find "$work/native/$tool" -type f | wc -l)
  if [ $same = yes ]; then
    echo "$tool: same output, exit code $(cat "$work/native/$tool.rc") and $count files under Wine"
  else
    status=1
  fi
}
run_both() { run_labelled "$1" "$@"; }
run_both pixdump8 ../../data/sample8 ../../data/sample
run_both pixdumpj ../../data/samplej ../../data/sample
run_both pixdump4 ../../data/sample4 ../../data/sample
run_both actordump ../../data/actors ../../data/sample 32
run_both actordump ../../data/actors ../../data/sample 40
# pixdump: its table, its PNG and BMP files and pixdump.json, of every kind of pair.
if [ -x "$windows/tools/pixdump/pixdump.exe" ]; then
  run_labelled pixdump-list pixdump list ../../data/sample4
  run_labelled pixdump-json pixdump list --json ../../data/samplej
  run_labelled pixdump-png8 pixdump extract -q -p ../../data/sample ../../data/sample8
  run_labelled pixdump-pngj pixdump extract -q -p ../../data/sample ../../data/samplej
  run_labelled pixdump-png4 pixdump extract -q -p ../../data/sample ../../data/sample4
  run_labelled pixdump-bmp8 pixdump extract -q --format bmp -p ../../data/sample ../../data/sample8
  run_labelled pixdump-group pixdump extract -q -p ../../data/sample --group 32 ../../data/actors
  run_labelled pixdump-missing pixdump extract ../../data/none
  # RNC-compressed files, unpacked in memory: the 4bpp walk reads them
  # through a temporary file, which Windows makes in the user's folder.
  rm -rf "$work/packed" && mkdir -p "$work/packed"
  for f in sample4.tab sample4.dat sample8.tab sample8.dat sample.pal; do
    "$native/tools/desquish/desquish" --pack --method $(( ${#f} % 2 + 1 )) "$work/data/$f" "$work/packed/$f"
  done
  run_labelled pixdump-rnc4 pixdump extract -q -p ../../packed/sample ../../packed/sample4
  run_labelled pixdump-rnc8 pixdump extract -q -p ../../packed/sample ../../packed/sample8
fi
exit $status
