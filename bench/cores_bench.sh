#!/usr/bin/env bash
# pixdump's subcommands beside `extract` of the same pair, on 1, 2, 4 and 8
# processors (taskset -c 0-N): the benchmark's 8bpp pair of `pictures`
# pictures with an INF table of groups of 36 (as bench/animate_bench.sh
# makes it); `pack` of the PNG folder extract wrote (untouched) and of the
# same pictures saved true-colour by ImageMagick (mogrify), `sheet`, and
# `animate`. Each round runs every command once, in turn, `runs` rounds;
# prints the medians of wall time, processor time and peak memory, each
# wall time over extract's, and the load average before and after (other
# work on the machine shows there). Checks that both packed pixel files are
# the original's byte for byte.
#   bench/cores_bench.sh <build folder> <work folder> [pictures] [runs] [cpu counts]
set -euo pipefail
count=${3:-10000}
runs=${4:-5}
cpu_counts=${5:-"1 2 4 8"}
source "$(dirname "$0")/bench_lib.sh" "$1" "$2"
command -v mogrify > /dev/null || { echo "ImageMagick's mogrify is needed: sudo apt-get install imagemagick"; exit 1; }

make_pairs "$work/data" "$count"
for ((g = 36; g + 36 <= count; g += 36)); do
  printf '%08x' "$g" | sed 's/\(..\)\(..\)\(..\)\(..\)/\\x\4\\x\3\\x\2\\x\1/'
done | xargs -0 printf > "$work/data/bench8.inf"
rm -rf "$work/png" "$work/rgb"
"$pixdump" extract -q -p "$work/data/bench.pal" -o "$work/png" "$work/data/bench8"
cp -r "$work/png" "$work/rgb"
(cd "$work/rgb" && mogrify -define png:color-type=6 pic*.png)

kinds="extract pack pack-rgb sheet animate"
command_of() {
  case $1 in
    extract) echo extract -q -p "$work/data/bench.pal" "$work/data/bench8" ;;
    pack) echo pack -q -o bench8 "$work/png" ;;
    pack-rgb) echo pack -q -o bench8 "$work/rgb" ;;
    sheet) echo sheet -q -p "$work/data/bench.pal" -o sheet.png "$work/data/bench8" ;;
    animate) echo animate -q --max-size 4G -p "$work/data/bench.pal" "$work/data/bench8" ;;
  esac
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '\n%-4s %-9s %9s %9s %9s %10s\n' cpus run "wall s" "cpu s" "peak MiB" "/ extract"
for cpus in $cpu_counts; do
  set=0-$((cpus - 1))
  for kind in $kinds; do : > "$work/$kind.times"; done
  for ((i = 0; i < runs; i++)); do
    for kind in $kinds; do
      # shellcheck disable=SC2046
      timed_run "$out_root/$kind" taskset -c "$set" "$pixdump" $(command_of "$kind") >> "$work/$kind.times"
    done
  done
  extract_wall=$(awk '{print $1}' "$work/extract.times" | median)
  for kind in $kinds; do
    wall=$(awk '{print $1}' "$work/$kind.times" | median)
    awk -v n="$cpus" -v k="$kind" -v t="$wall" -v e="$extract_wall" \
        -v c="$(awk '{print $3}' "$work/$kind.times" | median)" -v m="$(awk '{print $2}' "$work/$kind.times" | median)" \
        'BEGIN { printf "%-4s %-9s %9.3f %9.2f %9.1f %10.2f\n", n, k, t, c, m / 1024, t / e }'
  done
done
echo
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
for kind in pack pack-rgb; do
  if cmp -s "$out_root/$kind/bench8.dat" "$work/data/bench8.dat" && cmp -s "$out_root/$kind/bench8.tab" "$work/data/bench8.tab"
  then echo "$kind: the original pair, byte for byte"
  else echo "$kind: DIFFERS from the original pair"
  fi
done
