#!/usr/bin/env bash
# pixdump sheet against pixdump extract, and extract with --gallery against
# extract alone, on the benchmark's pairs (20,000 pictures per format), all
# interleaved into empty folders. Reports medians of wall time and peak
# memory, sheet / extract and the time --gallery adds, and the sheets made:
# how many, their pixels and bytes, indexed or red-green-blue.
#   bench/sheet_bench.sh <build folder> <work folder> [pictures] [runs]
set -euo pipefail
count=${3:-20000}
runs=${4:-5}
source "$(dirname "$0")/bench_lib.sh" "$1" "$2"

make_pairs "$work/data" "$count"

printf '\n%-7s %9s %9s %9s %8s %9s %9s %9s %7s %9s %8s %s\n' pair "extract s" "gallery s" "sheet s" "sheet/ex" \
  "+gallery" "ex MiB" "sheet MiB" sheets "sheet Mpx" "sheet MB" "colour"
for base in bench8 benchj bench4; do
  for f in extract gallery sheet; do : > "$work/$f.times"; : > "$work/$f.mem"; done
  for ((i = 0; i < runs; i++)); do
    # Extract with and without the page in turn first, lest either always
    # follow the sheet's run.
    for kind in $( ((i % 2)) && echo gallery extract || echo extract gallery); do
      read -r t m < <(timed_run "$work/$kind" "$pixdump" extract -q $([ "$kind" = gallery ] && echo --gallery) \
        -p "$work/data/bench.pal" "$work/data/$base")
      echo "$t" >> "$work/$kind.times"; echo "$m" >> "$work/$kind.mem"
    done
    read -r t m < <(timed_run "$work/sheet" "$pixdump" sheet -q -p "$work/data/bench.pal" -o sheet.png \
      "$work/data/$base")
    echo "$t" >> "$work/sheet.times"; echo "$m" >> "$work/sheet.mem"
  done
  sheets=$(find "$work/sheet" -name 'sheet*.png' | wc -l)
  sheet_bytes=$(find "$work/sheet" -name 'sheet*.png' -printf '%s\n' | awk '{s += $1} END {print s}')
  # Width and height from each sheet's IHDR; its colour type says indexed (3) or not.
  read -r pixels colour < <(for f in "$work/sheet"/sheet*.png; do od -An -tu1 -j16 -N10 "$f"; done | awk '{
    w = $1 * 16777216 + $2 * 65536 + $3 * 256 + $4; h = $5 * 16777216 + $6 * 65536 + $7 * 256 + $8
    px += w * h; kinds[$10 == 3 ? "indexed" : $10 == 2 ? "rgb" : "rgba"] = 1 }
    END { c = ""; for (k in kinds) c = c (c == "" ? "" : "+") k; print px, c }')
  awk -v pair="$base" -v et="$(median < "$work/extract.times")" -v gt="$(median < "$work/gallery.times")" \
      -v st="$(median < "$work/sheet.times")" -v em="$(median < "$work/extract.mem")" \
      -v sm="$(median < "$work/sheet.mem")" -v n="$sheets" -v px="$pixels" -v sb="$sheet_bytes" \
      -v colour="$colour" 'BEGIN {
    printf "%-7s %9.3f %9.3f %9.3f %8.2f %8.1f%% %9.1f %9.1f %7d %9.1f %8.1f %s\n", pair, et, gt, st, st / et,
           (gt - et) / et * 100, em / 1024, sm / 1024, n, px / 1e6, sb / 1e6, colour }'
done
