#!/usr/bin/env bash
# Runs each tool and its I/O floor, interleaved, on a large synthetic pair
# into an empty folder, and reports wall time, pictures per second, output
# MB/s, peak memory (beside its bound for the 8bpp tools: pixel file + 2 x
# TAB + 8 MiB), the ratio tool / floor, the same ratio of processor time
# (medians), and the ratio of the fastest runs of each, which other work on
# a shared machine disturbs least; then counts, under callgrind on a smaller
# pair, the instructions of tool and floor per output pixel.
#   bench/run_bench.sh <build folder> <work folder> [pictures] [runs] [callgrind pictures]
set -euo pipefail
count=${3:-20000}
runs=${4:-5}
small=${5:-2000}
source "$(dirname "$0")/bench_lib.sh" "$1" "$2"
declare -A floor_kind=([pixdump8]=8 [pixdumpj]=j [pixdump4]=4)
declare -A base=([pixdump8]=bench8 [pixdumpj]=benchj [pixdump4]=bench4)
declare -A pixel_ext=([pixdump8]=dat [pixdumpj]=jty [pixdump4]=dat)

make_pairs "$work/data" "$count"
make_pairs "$work/small" "$small"

# Sum of width x height over the BMP files of a folder.
pixels_in() {
  python3 - "$1" <<'PY'
import glob, os, struct, sys
total = 0
for p in glob.glob(os.path.join(sys.argv[1], "*.bmp")):
    with open(p, "rb") as f:
        head = f.read(26)
    w, h = struct.unpack("<ii", head[18:26])
    total += w * h
print(total)
PY
}

printf '\n%-10s %9s %9s %7s %10s %9s %10s %10s %9s %10s\n' tool "tool s" "floor s" ratio "pictures/s" "MB/s" \
  "peak MiB" "bound MiB" "CPU ratio" "best ratio"
for tool in pixdump8 pixdumpj pixdump4; do
  exe=$(tool_path "$tool")
  [ -x "$exe" ] || continue
  : > "$work/tool.times"; : > "$work/floor.times"; : > "$work/tool.mem"; : > "$work/tool.cpu"; : > "$work/floor.cpu"
  # One run of each unmeasured, to warm the caches.
  timed_run "$out_root/out" "$exe" "$work/data/${base[$tool]}" "$work/data/bench" > /dev/null
  timed_run "$out_root/floor" "$build/bench/io_floor" "${floor_kind[$tool]}" "$work/data/${base[$tool]}" > /dev/null
  for ((i = 0; i < runs; i++)); do
    read -r t m c < <(timed_run "$out_root/out" "$exe" "$work/data/${base[$tool]}" "$work/data/bench")
    echo "$t" >> "$work/tool.times"; echo "$m" >> "$work/tool.mem"; echo "$c" >> "$work/tool.cpu"
    read -r t m c < <(timed_run "$out_root/floor" "$build/bench/io_floor" "${floor_kind[$tool]}" "$work/data/${base[$tool]}")
    echo "$t" >> "$work/floor.times"; echo "$c" >> "$work/floor.cpu"
  done
  pictures=$(find "$out_root/out" -name '*.bmp' | wc -l)
  bytes=$(du -sb "$out_root/out" | awk '{print $1}')
  tt=$(median < "$work/tool.times"); ft=$(median < "$work/floor.times"); mem=$(median < "$work/tool.mem")
  tc=$(median < "$work/tool.cpu"); fc=$(median < "$work/floor.cpu")
  tmin=$(sort -g "$work/tool.times" | head -1); fmin=$(sort -g "$work/floor.times" | head -1)
  pix=$(stat -c %s "$work/data/${base[$tool]}.${pixel_ext[$tool]}"); tab=$(stat -c %s "$work/data/${base[$tool]}.tab")
  [ "$tool" = pixdump4 ] && pix=0
  awk -v tool="$tool" -v tt="$tt" -v ft="$ft" -v n="$pictures" -v b="$bytes" -v m="$mem" -v pix="$pix" \
      -v tab="$tab" -v tc="$tc" -v fc="$fc" -v tmin="$tmin" -v fmin="$fmin" 'BEGIN {
    printf "%-10s %9.3f %9.3f %7.3f %10.0f %9.1f %10.1f %10s %9.3f %10.3f\n", tool, tt, ft, (ft > 0 ? tt / ft : 0),
           (tt > 0 ? n / tt : 0), (tt > 0 ? b / tt / 1e6 : 0), m / 1024,
           (pix > 0 ? sprintf("%.1f", (pix + 2 * tab) / 1048576 + 8) : "-"), (fc > 0 ? tc / fc : 0),
           (fmin > 0 ? tmin / fmin : 0) }'
done

if command -v valgrind > /dev/null; then
  printf '\nInstructions under callgrind, %s pictures per format:\n' "$small"
  printf '%-10s %14s %14s %12s %12s\n' tool "tool Ir" "floor Ir" "out pixels" "Ir / pixel"
  count_ir() {
    local dir=$1; shift
    rm -rf "$dir" && mkdir -p "$dir"
    (cd "$dir" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 > /dev/null |
       sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
  }
  for tool in pixdump8 pixdumpj pixdump4; do
    exe=$(tool_path "$tool")
    [ -x "$exe" ] || continue
    tir=$(count_ir "$out_root/out" "$exe" "$work/small/${base[$tool]}" "$work/small/bench")
    fir=$(count_ir "$out_root/floor" "$build/bench/io_floor" "${floor_kind[$tool]}" "$work/small/${base[$tool]}")
    px=$(pixels_in "$out_root/out")
    awk -v tool="$tool" -v t="$tir" -v f="$fir" -v p="$px" 'BEGIN {
      printf "%-10s %14d %14d %12d %12.3f\n", tool, t, f, p, (t - f) / p }'
  done
fi
