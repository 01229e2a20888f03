#!/usr/bin/env bash
# desquish beside Debian's `ancient` on the same files, interleaved runs,
# medians of wall time (reading the packed file, unpacking, writing the
# output):
#   1. unpacking a 16 MiB file (the first 16 MiB of a sprite DAT file, the
#      most `ancient` takes) packed with each method, desquish and ancient;
#   2. packing a 50 MB sprite DAT file with method 1 (desquish --pack, which
#      also unpacks its result to check it) against unpacking it;
#   3. desquish --pack against gzip -1 on the same files: that DAT file, and
#      35 MB of noisy pictures (shaded sprites with two random bits a pixel),
#      each packed file compared with the one a 1-thread pack makes, which
#      must be the same bytes;
#   4. 1,000 files of 4 KB (cut from the DAT file), one program run each,
#      desquish --pack against gzip -1.
#   bench/rnc_bench.sh <build folder> <work folder> [runs]
set -euo pipefail
build=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)
runs=${3:-7}
desquish=$build/tools/desquish/desquish
[ -x "$desquish" ] || { echo "desquish is not built in $build"; exit 1; }
ancient=$(command -v ancient || true)

echo "Generating a 50 MB sprite DAT file in $work/data ..."
rm -rf "$work/data" && mkdir -p "$work/data"
# 22,400 pictures give an 8bpp DAT file of 50.2 MB.
"$build/bench/make_bench_data" "$work/data" 22400 > /dev/null
dat=$work/data/bench8.dat
head -c 16777216 "$dat" > "$work/sixteen.dat"
"$desquish" --force --pack "$work/sixteen.dat" "$work/sixteen.rnc1"
"$desquish" --force --pack --method 2 "$work/sixteen.dat" "$work/sixteen.rnc2"
"$desquish" --force --pack "$dat" "$work/dat.rnc1"

# Seconds one command takes, from the shell's clock.
seconds() {
  local start=$EPOCHREALTIME
  "$@" > /dev/null
  local end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f\n", e - s }'
}
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
minimum() { sort -g | head -n 1; }
size() { stat -c %s "$1"; }

printf '\nUnpacking 16 MiB (%s runs each, interleaved):\n' "$runs"
printf '%-8s %12s %12s %12s %12s %9s\n' method "packed" "desquish s" "ancient s" "desquish MB/s" "ratio"
for m in 1 2; do
  : > "$work/ours.times"; : > "$work/theirs.times"
  for ((i = 0; i < runs; i++)); do
    seconds "$desquish" --force "$work/sixteen.rnc$m" "$work/out.ours" >> "$work/ours.times"
    if [ -n "$ancient" ]; then
      seconds "$ancient" decompress "$work/sixteen.rnc$m" "$work/out.theirs" >> "$work/theirs.times"
    fi
  done
  cmp -s "$work/out.ours" "$work/sixteen.dat" || { echo "desquish unpacked other bytes"; exit 1; }
  ours=$(median < "$work/ours.times")
  theirs=$( [ -s "$work/theirs.times" ] && median < "$work/theirs.times" || echo 0)
  awk -v m="$m" -v p="$(size "$work/sixteen.rnc$m")" -v o="$ours" -v t="$theirs" 'BEGIN {
    printf "%-8s %12d %12.3f %12.3f %12.1f %9.2f\n", m, p, o, t, 16.777216 / o, (t > 0 ? t / o : 0) }'
done
[ -n "$ancient" ] || echo "(ancient is not installed: apt-get install ancient)"

printf '\nPacking against unpacking a %d-byte DAT file with method 1 (%s runs each):\n' "$(size "$dat")" "$runs"
: > "$work/pack.times"; : > "$work/unpack.times"
for ((i = 0; i < runs; i++)); do
  seconds "$desquish" --force --pack "$dat" "$work/dat.again" >> "$work/pack.times"
  seconds "$desquish" --force "$work/dat.rnc1" "$work/dat.out" >> "$work/unpack.times"
done
cmp -s "$work/dat.out" "$dat" || { echo "desquish unpacked other bytes"; exit 1; }
pack=$(median < "$work/pack.times"); unpack=$(median < "$work/unpack.times")
awk -v p="$pack" -v u="$unpack" -v n="$(size "$dat")" -v c="$(size "$work/dat.rnc1")" 'BEGIN {
  printf "packed to %d bytes (%.1f %%); pack %.3f s (%.1f MB/s), unpack %.3f s (%.1f MB/s), pack / unpack %.1f\n",
         c, 100 * c / n, p, n / p / 1e6, u, n / u / 1e6, p / u }'

# 35 MB of noisy 8-bit pictures: transparent margins, shading, and two
# random bits on every drawn pixel (zlib level 1 keeps about half).
noisy=$work/data/noisy.raw
python3 - "$noisy" <<'PY'
import random, sys
random.seed(2027)
out = bytearray()
while len(out) < 35_000_000:
    w, h = random.randint(16, 96), random.randint(16, 96)
    base = random.randint(0, 200)
    noise = random.randbytes(w * h)
    for y in range(h):
        out += bytes(0 if (x < 3 or x > w - 4) else (base + (x + y) // 6 + (noise[y * w + x] & 3)) & 0xFF
                     for x in range(w))
open(sys.argv[1], "wb").write(out[:35_000_000])
PY
printf '\nPacking against gzip -1 (%s runs each, interleaved; seconds, median and fastest):\n' "$runs"
printf '%-10s %12s %12s %12s %12s %9s %12s %12s\n' file "packed" "gzip -1" "desquish s" "gzip -1 s" "ratio" \
  "desquish min" "gzip -1 min"
for f in "$dat" "$noisy"; do
  : > "$work/pack.times"; : > "$work/gzip.times"
  for ((i = 0; i < runs; i++)); do
    seconds "$desquish" --force --pack "$f" "$work/file.rnc" >> "$work/pack.times"
    seconds sh -c 'gzip -1 -c "$1" > "$2"' sh "$f" "$work/file.gz" >> "$work/gzip.times"
  done
  taskset -c 0 "$desquish" --force --pack "$f" "$work/file.one"
  cmp -s "$work/file.rnc" "$work/file.one" || { echo "desquish --pack on threads wrote other bytes than on one"; exit 1; }
  awk -v f="$(basename "$f")" -v p="$(size "$work/file.rnc")" -v g="$(size "$work/file.gz")" \
      -v o="$(median < "$work/pack.times")" -v t="$(median < "$work/gzip.times")" \
      -v a="$(minimum < "$work/pack.times")" -v b="$(minimum < "$work/gzip.times")" 'BEGIN {
    printf "%-10s %12d %12d %12.3f %12.3f %9.2f %12.3f %12.3f\n", f, p, g, o, t, o / t, a, b }'
done

# 1,000 files of 4 KB, one run of each program a file.
small=$work/small
rm -rf "$small" && mkdir -p "$small"
for ((k = 0; k < 1000; k++)); do
  dd if="$dat" of="$small/$k.dat" bs=4096 skip=$k count=1 status=none
done
pack_small() { for ((k = 0; k < 1000; k++)); do "$desquish" --force --pack "$small/$k.dat" "$small/$k.rnc"; done; }
gzip_small() { for ((k = 0; k < 1000; k++)); do gzip -1 -c "$small/$k.dat" > "$small/$k.gz"; done; }
: > "$work/pack.times"; : > "$work/gzip.times"
for ((i = 0; i < runs; i++)); do
  seconds pack_small >> "$work/pack.times"
  seconds gzip_small >> "$work/gzip.times"
done
awk -v p="$(cat "$small"/*.rnc | wc -c)" -v g="$(cat "$small"/*.gz | wc -c)" \
    -v o="$(median < "$work/pack.times")" -v t="$(median < "$work/gzip.times")" \
    -v a="$(minimum < "$work/pack.times")" -v b="$(minimum < "$work/gzip.times")" 'BEGIN {
  printf "%-10s %12d %12d %12.3f %12.3f %9.2f %12.3f %12.3f\n", "1000x4KB", p, g, o, t, o / t, a, b }'
