#!/usr/bin/env bash
# pixdump pack by indices against pack by colours, on the benchmark's 8bpp
# and 4bpp pairs extracted with a palette that holds 56 colours twice (as
# game palettes do): the PNG files as extract wrote them, and the same
# saved as RGBA by ImageMagick (mogrify), each packed `runs` times,
# interleaved. Reports the medians of wall time, processor time and peak
# memory, and whether both packed pixel files are the original's byte for
# byte (the ties resolved by the original pair's indices).
#   bench/pack_colours_bench.sh <build folder> <work folder> [pictures] [runs]
set -euo pipefail
count=${3:-2000}
runs=${4:-5}
source "$(dirname "$0")/bench_lib.sh" "$1" "$2"
command -v mogrify > /dev/null || { echo "ImageMagick's mogrify is needed: sudo apt-get install imagemagick"; exit 1; }

make_pairs "$work/data" "$count"
# Entries 200 to 255 repeat entries 100 to 155.
head -c 600 "$work/data/bench.pal" > "$work/data/ties.pal"
tail -c +301 "$work/data/bench.pal" | head -c 168 >> "$work/data/ties.pal"

printf '\n%-7s %10s %10s %10s %10s %11s %11s  %s\n' pair "index s" "colour s" "index cpu" "colour cpu" "index KiB" \
  "colour KiB" "packed files"
for base in bench8 bench4; do
  rm -rf "$work/indexed" "$work/rgba"
  "$pixdump" extract -q -p "$work/data/ties.pal" -o "$work/indexed" "$work/data/$base"
  cp -r "$work/indexed" "$work/rgba"
  (cd "$work/rgba" && mogrify -define png:color-type=6 pic*.png)
  : > "$work/i.times"; : > "$work/c.times"
  for ((i = 0; i < runs; i++)); do
    timed_run "$work/out_i" "$pixdump" pack -q -o "$base" "$work/indexed" >> "$work/i.times"
    timed_run "$work/out_c" "$pixdump" pack -q -o "$base" "$work/rgba" >> "$work/c.times"
  done
  same="differ"
  if cmp -s "$work/out_i/$base.dat" "$work/data/$base.dat" && cmp -s "$work/out_c/$base.dat" "$work/data/$base.dat"; then
    same="both the original's"
  elif cmp -s "$work/out_i/$base.dat" "$work/out_c/$base.dat"; then
    same="alike"
  fi
  printf '%-7s %10.3f %10.3f %10.2f %10.2f %11d %11d  %s\n' "$base" \
    "$(awk '{print $1}' "$work/i.times" | median)" "$(awk '{print $1}' "$work/c.times" | median)" \
    "$(awk '{print $3}' "$work/i.times" | median)" "$(awk '{print $3}' "$work/c.times" | median)" \
    "$(awk '{print $2}' "$work/i.times" | median)" "$(awk '{print $2}' "$work/c.times" | median)" "$same"
done
