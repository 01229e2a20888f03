#!/usr/bin/env bash
# pixdump sheet --atlas and pack from its sheets against extract and pack
# from extract's pictures, on the benchmark's pairs (20,000 pictures per
# format), interleaved, each into an empty folder. Reports medians of wall
# time and peak memory, the ratios atlas / extract and pack of the sheets /
# pack of the pictures, the sheets made (how many, their bytes), and whether
# both packs wrote the same pair.
#   bench/atlas_bench.sh <build folder> <work folder> [pictures] [runs]
set -euo pipefail
count=${3:-20000}
runs=${4:-5}
source "$(dirname "$0")/bench_lib.sh" "$1" "$2"

make_pairs "$work/data" "$count"

printf '\n%-7s %9s %9s %8s %9s %9s %8s %8s %8s %9s %9s %7s %8s %s\n' pair "extract s" "atlas s" "at/ex" \
  "pack ex s" "pack at s" "pack/pk" "ex MiB" "at MiB" "pk ex MiB" "pk at MiB" sheets "sheet MB" same
for base in bench8 benchj bench4; do
  for f in extract atlas packex packat; do : > "$work/$f.times"; : > "$work/$f.mem"; done
  for ((i = 0; i < runs; i++)); do
    # Each pair of runs in turn first, lest either always follow the other.
    for kind in $( ((i % 2)) && echo atlas extract || echo extract atlas); do
      if [ "$kind" = extract ]; then
        read -r t m _ < <(timed_run "$work/extract" "$pixdump" extract -q -p "$work/data/bench.pal" \
          "$work/data/$base")
      else
        read -r t m _ < <(timed_run "$work/atlas" "$pixdump" sheet --atlas -q -p "$work/data/bench.pal" \
          -o sheet.png "$work/data/$base")
      fi
      echo "$t" >> "$work/$kind.times"; echo "$m" >> "$work/$kind.mem"
    done
    for kind in $( ((i % 2)) && echo packat packex || echo packex packat); do
      from=$([ "$kind" = packex ] && echo "$work/extract" || echo "$work/atlas")
      read -r t m _ < <(timed_run "$work/$kind" "$pixdump" pack -q -o new "$from")
      echo "$t" >> "$work/$kind.times"; echo "$m" >> "$work/$kind.mem"
    done
  done
  sheets=$(find "$work/atlas" -name 'sheet*.png' ! -name '*.mask.png' | wc -l)
  sheet_bytes=$(find "$work/atlas" -name 'sheet*' -printf '%s\n' | awk '{s += $1} END {print s}')
  pixels=$([ "$base" = benchj ] && echo jty || echo dat)
  same=no
  cmp -s "$work/packex/new.tab" "$work/packat/new.tab" && cmp -s "$work/packex/new.$pixels" \
    "$work/packat/new.$pixels" && same=yes
  awk -v pair="$base" -v et="$(median < "$work/extract.times")" -v at="$(median < "$work/atlas.times")" \
      -v pe="$(median < "$work/packex.times")" -v pa="$(median < "$work/packat.times")" \
      -v em="$(median < "$work/extract.mem")" -v am="$(median < "$work/atlas.mem")" \
      -v pem="$(median < "$work/packex.mem")" -v pam="$(median < "$work/packat.mem")" \
      -v n="$sheets" -v sb="$sheet_bytes" -v same="$same" 'BEGIN {
    printf "%-7s %9.3f %9.3f %8.2f %9.3f %9.3f %8.2f %8.1f %8.1f %9.1f %9.1f %7d %8.1f %s\n", pair, et, at, at / et,
           pe, pa, pa / pe, em / 1024, am / 1024, pem / 1024, pam / 1024, n, sb / 1e6, same }'
done
