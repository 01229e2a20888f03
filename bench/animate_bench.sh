#!/usr/bin/env bash
# pixdump animate against pixdump extract on the benchmark's 8bpp pair read
# as level sprites: an INF table of groups of 36 pictures (555 groups of the
# 20,000 pictures, 18 GIF files each), at --scale 1 and 3, interleaved into
# empty folders. Reports medians of wall time, processor time and peak
# memory, the files and their bytes, and the time per animation. Both
# animate runs take --max-size 1T: the 20,000 pictures' animations are
# reckoned at up to 22 GiB at scale 1, past the 1 GiB default.
#   bench/animate_bench.sh <build folder> <work folder> [pictures] [runs]
set -euo pipefail
count=${3:-20000}
runs=${4:-5}
source "$(dirname "$0")/bench_lib.sh" "$1" "$2"

make_pairs "$work/data" "$count"
# The first picture of groups 1, 2, ...: every 36th, as 32-bit little-endian values.
for ((g = 36; g + 36 <= count; g += 36)); do
  printf '%08x' "$g" | sed 's/\(..\)\(..\)\(..\)\(..\)/\\x\4\\x\3\\x\2\\x\1/'
done | xargs -0 printf > "$work/data/bench8.inf"

printf '\n%-9s %9s %9s %9s %7s %9s %12s\n' run "wall s" "cpu s" "peak MiB" files "MB" "ms/animation"
for f in extract scale1 scale3; do : > "$work/$f.times"; : > "$work/$f.cpu"; : > "$work/$f.mem"; done
for ((i = 0; i < runs; i++)); do
  for kind in extract scale1 scale3; do
    case $kind in
      extract) args=(extract -q) ;;
      scale1) args=(animate -q --max-size 1T) ;;
      scale3) args=(animate -q --max-size 1T --scale 3) ;;
    esac
    read -r t m c < <(timed_run "$out_root/$kind" "$pixdump" "${args[@]}" -p "$work/data/bench.pal" "$work/data/bench8")
    echo "$t" >> "$work/$kind.times"; echo "$c" >> "$work/$kind.cpu"; echo "$m" >> "$work/$kind.mem"
  done
done
for kind in extract scale1 scale3; do
  files=$(find "$out_root/$kind" -type f | wc -l)
  bytes=$(find "$out_root/$kind" -type f -printf '%s\n' | awk '{s += $1} END {print s}')
  awk -v k="$kind" -v t="$(median < "$work/$kind.times")" -v c="$(median < "$work/$kind.cpu")" \
      -v m="$(median < "$work/$kind.mem")" -v n="$files" -v b="$bytes" 'BEGIN {
    per = k == "extract" ? "-" : sprintf("%.2f", t * 1000 / n)
    printf "%-9s %9.3f %9.3f %9.1f %7d %9.1f %12s\n", k, t, c, m / 1024, n, b / 1e6, per }'
done
