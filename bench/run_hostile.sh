#!/usr/bin/env bash
# Times the 8bpp tools on hostile inputs (bench/make_hostile_data.cpp: long
# stretches where decoding makes no progress, crossed by pictures at
# successive offsets) beside the benign input of the same sizes and the I/O
# floor of the hostile input (reading it, writing the same files); then on
# inputs twice as large in both pixel file and entries. Medians of
# interleaved runs, and the peak memory beside its bound (pixel file + 2 x
# TAB + 8 MiB).
#   bench/run_hostile.sh <build folder> <work folder> [megabytes] [entries] [runs]
set -euo pipefail
mb=${3:-50}
entries=${4:-1000}
runs=${5:-5}
source "$(dirname "$0")/bench_lib.sh" "$1" "$2"

for scale in 1 2; do
  data="$work/x$scale"
  rm -rf "$data" && mkdir -p "$data"
  echo "Generating hostile inputs of $((mb * scale)) MB and $((entries * scale)) entries in $data ..."
  "$build/bench/make_hostile_data" "$data" $((mb * scale)) $((entries * scale))
done

declare -A benign=([skips]=benign1 [edge]=benign1 [rows]=benign255)
declare -A suffix=([pixdump8]="" [pixdumpj]=j [actordump]="")
declare -A pixel_ext=([pixdump8]=dat [pixdumpj]=jty [actordump]=dat)
declare -A floor_kind=([pixdump8]=8 [pixdumpj]=j)

# Median seconds (and the peak KiB of the hostile runs) of tool, benign and floor.
measure() {
  local tool=$1 kind=$2 data=$3
  local exe; exe=$(tool_path "$tool")
  local hostile_base="$data/$kind${suffix[$tool]}" benign_base="$data/${benign[$kind]}${suffix[$tool]}"
  local extra=(); [ "$tool" = actordump ] && extra=(0)
  : > "$work/h.t"; : > "$work/b.t"; : > "$work/f.t"; : > "$work/h.m"
  timed_run "$out_root/out" "$exe" "$hostile_base" "$data/hostile" "${extra[@]}" > /dev/null
  for ((i = 0; i < runs; i++)); do
    read -r t m c < <(timed_run "$out_root/out" "$exe" "$hostile_base" "$data/hostile" "${extra[@]}")
    echo "$t" >> "$work/h.t"; echo "$m" >> "$work/h.m"
    read -r t m c < <(timed_run "$out_root/out" "$exe" "$benign_base" "$data/hostile" "${extra[@]}")
    echo "$t" >> "$work/b.t"
    if [ -n "${floor_kind[$tool]:-}" ]; then
      read -r t m c < <(timed_run "$out_root/floor" "$build/bench/io_floor" "${floor_kind[$tool]}" "$hostile_base")
      echo "$t" >> "$work/f.t"
    fi
  done
  local ft=0; [ -s "$work/f.t" ] && ft=$(median < "$work/f.t")
  echo "$(median < "$work/h.t") $(median < "$work/b.t") $ft $(median < "$work/h.m")"
}

printf '\n%-10s %-6s %9s %9s %9s %10s %10s %9s %9s %9s %9s\n' tool input "hostile s" "benign s" "floor s" \
  "/ benign" "/ floor" "peak MiB" "bound MiB" "x2 s" "x2 ratio"
for tool in pixdump8 pixdumpj actordump; do
  [ -x "$(tool_path "$tool")" ] || continue
  for kind in skips edge rows; do
    read -r h b f m < <(measure "$tool" "$kind" "$work/x1")
    read -r h2 b2 f2 m2 < <(measure "$tool" "$kind" "$work/x2")
    base="$work/x1/$kind${suffix[$tool]}"
    pix=$(stat -c %s "$base.${pixel_ext[$tool]}"); tab=$(stat -c %s "$base.tab")
    awk -v tool="$tool" -v kind="$kind" -v h="$h" -v b="$b" -v f="$f" -v m="$m" -v pix="$pix" -v tab="$tab" \
        -v h2="$h2" 'BEGIN {
      printf "%-10s %-6s %9.3f %9.3f %9s %10.2f %10s %9.1f %9.1f %9.3f %9.2f\n", tool, kind, h, b,
             (f > 0 ? sprintf("%.3f", f) : "-"), (b > 0 ? h / b : 0), (f > 0 ? sprintf("%.2f", h / f) : "-"),
             m / 1024, (pix + 2 * tab) / 1048576 + 8, h2, (h > 0 ? h2 / h : 0) }'
  done
done
