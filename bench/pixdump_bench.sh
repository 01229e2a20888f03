#!/usr/bin/env bash
# pixdump extract against the I/O floor, on the benchmark's pairs (20,000
# pictures per format): --format bmp and PNG (the default), each beside the
# classic tool of the pair writing the same pictures as BMP files, io_floor
# creating the same BMP-sized files at once and through the
# temporary-name-and-rename protocol pixdump writes with, all interleaved
# into empty folders; and pixdump pack of the PNG files extract wrote back
# into a pair. Then the PNG extraction of the 8bpp pair on 1, 2, 4 and 8
# processors (taskset), interleaved with the classic tool. Reports medians of wall time and peak memory, the ratios to
# the renaming floor and of pack to the PNG extraction (and the ratios of
# the fastest runs, which other work on a shared machine disturbs least), the memory bound
# (the pair's largest file + 16 MiB) and the bytes of the PNG files against
# the BMP files; then whether each packed pixel file is the original's.
#   bench/pixdump_bench.sh <build folder> <work folder> [pictures] [runs]
set -euo pipefail
count=${3:-20000}
runs=${4:-5}
source "$(dirname "$0")/bench_lib.sh" "$1" "$2"
declare -A floor_kind=([bench8]=8 [benchj]=j [bench4]=4)
declare -A pixel_ext=([bench8]=dat [benchj]=jty [bench4]=dat)
declare -A classic=([bench8]=pixdump8 [benchj]=pixdumpj [bench4]=pixdump4)

make_pairs "$work/data" "$count"

printf '\n%-7s %8s %8s %9s %8s %8s %8s %8s %8s %8s %9s %9s %8s %8s %9s %9s %9s %9s %10s %10s\n' pair "floor s" "rename s" \
  "classic s" "bmp s" "png s" "pack s" "bmp/fl" "png/fl" "pack/png" "bmp/clas" "png/clas" "best b/c" "best p/c" \
  "bmp MiB" "png MiB" "pack MiB" "bound MiB" "BMP MB" "PNG MB"
same=""
for base in bench8 benchj bench4; do
  for f in floor rename classic bmp png pack; do : > "$work/$f.times"; : > "$work/$f.mem"; done
  for ((i = 0; i < runs; i++)); do
    read -r t m < <(timed_run "$work/out" "$build/bench/io_floor" "${floor_kind[$base]}" "$work/data/$base")
    echo "$t" >> "$work/floor.times"
    read -r t m < <(timed_run "$work/out" "$build/bench/io_floor" "${floor_kind[$base]}" "$work/data/$base" replace)
    echo "$t" >> "$work/rename.times"
    read -r t m < <(timed_run "$work/classic" "$(tool_path "${classic[$base]}")" "$work/data/$base" "$work/data/bench")
    echo "$t" >> "$work/classic.times"
    read -r t m < <(timed_run "$work/bmp" "$pixdump" extract -q --format bmp -p "$work/data/bench.pal" "$work/data/$base")
    echo "$t" >> "$work/bmp.times"; echo "$m" >> "$work/bmp.mem"
    read -r t m < <(timed_run "$work/png" "$pixdump" extract -q -p "$work/data/bench.pal" "$work/data/$base")
    echo "$t" >> "$work/png.times"; echo "$m" >> "$work/png.mem"
    read -r t m < <(timed_run "$work/packed" "$pixdump" pack -q -o "$base" "$work/png")
    echo "$t" >> "$work/pack.times"; echo "$m" >> "$work/pack.mem"
  done
  if cmp -s "$work/packed/$base.${pixel_ext[$base]}" "$work/data/$base.${pixel_ext[$base]}"; then
    same+="$base: the packed ${pixel_ext[$base]} file is the original's byte for byte"$'\n'
  else
    same+="$base: the packed ${pixel_ext[$base]} file differs from the original's"$'\n'
  fi
  bmp_bytes=$(find "$work/bmp" -name 'pic*.bmp' -printf '%s\n' | awk '{s += $1} END {print s}')
  png_bytes=$(find "$work/png" -name 'pic*.png' -printf '%s\n' | awk '{s += $1} END {print s}')
  largest=$(stat -c %s "$work/data/$base.tab" "$work/data/$base.${pixel_ext[$base]}" | sort -n | tail -1)
  awk -v pair="$base" -v ft="$(median < "$work/floor.times")" -v rt="$(median < "$work/rename.times")" \
      -v ct="$(median < "$work/classic.times")" -v cmin="$(sort -g "$work/classic.times" | head -1)" \
      -v bt="$(median < "$work/bmp.times")" -v pt="$(median < "$work/png.times")" \
      -v kt="$(median < "$work/pack.times")" -v km="$(median < "$work/pack.mem")" \
      -v bm="$(median < "$work/bmp.mem")" -v pm="$(median < "$work/png.mem")" -v big="$largest" \
      -v bb="$bmp_bytes" -v pb="$png_bytes" -v rmin="$(sort -g "$work/rename.times" | head -1)" \
      -v bmin="$(sort -g "$work/bmp.times" | head -1)" -v pmin="$(sort -g "$work/png.times" | head -1)" 'BEGIN {
    printf "%-7s %8.3f %8.3f %9.3f %8.3f %8.3f %8.3f %8.2f %8.2f %8.2f %9.2f %9.2f %8.2f %8.2f %9.1f %9.1f %9.1f %9.1f %10.1f %10.1f\n",
           pair, ft, rt, ct, bt, pt, kt, bt / rt, pt / rt, kt / pt, bt / ct, pt / ct, bmin / cmin, pmin / cmin, bm / 1024,
           pm / 1024, km / 1024, big / 1048576 + 16, bb / 1e6, pb / 1e6 }'
done
printf '\n%s' "$same"

# The PNG extraction of the 8bpp pair on 1, 2, 4 and 8 processors.
if command -v taskset > /dev/null; then
  printf '\nPNG extraction of bench8 by processors (%s runs each, medians; the classic tool unbound):\n' "$runs"
  printf '%-10s %9s %9s %9s %11s\n' processors "png s" "classic s" "png/clas" "best p/c"
  for cpus in 0 0-1 0-3 0-7; do
    : > "$work/scaled.times"; : > "$work/classic.times"
    for ((i = 0; i < runs; i++)); do
      read -r t m < <(timed_run "$work/png" taskset -c "$cpus" "$pixdump" extract -q -p "$work/data/bench.pal" "$work/data/bench8")
      echo "$t" >> "$work/scaled.times"
      read -r t m < <(timed_run "$work/classic" "$(tool_path pixdump8)" "$work/data/bench8" "$work/data/bench")
      echo "$t" >> "$work/classic.times"
    done
    awk -v n="$(taskset -c "$cpus" nproc)" -v p="$(median < "$work/scaled.times")" -v c="$(median < "$work/classic.times")" \
        -v pmin="$(sort -g "$work/scaled.times" | head -1)" -v cmin="$(sort -g "$work/classic.times" | head -1)" 'BEGIN {
      printf "%-10d %9.3f %9.3f %9.2f %11.2f\n", n, p, c, p / c, pmin / cmin }'
  done
fi
