#!/usr/bin/env bash
# pixdump extract over a game folder of 40 pairs of <pictures> pictures each
# (8bpp, JTY and 4bpp pairs from make_bench_data in 14 folders, their
# palettes chosen by the PAL of the base name, the one PAL of a folder and a
# map file's globs), with -j 1, 2, 4, ... workers, beside the same pairs
# extracted one after another by single-pair runs of the same binary, all
# interleaved into empty folders. Reports the median and the fastest wall
# time, the processor time and the peak memory of each, the speed-up over
# -j 1 and over the single-pair runs against the target 0.6 x N, and the
# peak against N x the -j 1 run's peak + 16 MiB.
#   bench/batch_bench.sh <build folder> <work folder> [pictures] [runs] [workers...]
# The output goes under PIXDUMP_BENCH_OUT when set (a tmpfs folder takes the
# disk out), else under the work folder.
set -euo pipefail
build_arg=$1 work_arg=$2
count=${3:-2000}
runs=${4:-3}
workers=("${@:5}")
[ ${#workers[@]} -gt 0 ] || workers=(1 2 4 8)
source "$(dirname "$0")/bench_lib.sh" "$build_arg" "$work_arg"
game=$work/game
out=$out_root/batch-out

# 14 folders of the three pairs, 40 pairs in all: in the even folders the
# palette is BENCH8.PAL (the base name of bench8, the one PAL of the folder
# for the others), in the odd ones two PALs that the map's glob chooses from.
make_pairs "$work/pairs" "$count"
rm -rf "$game" && mkdir -p "$game"
map="{"
for ((f = 0; f < 14; f++)); do
  d=$(printf 'D%02d' "$f")
  mkdir -p "$game/$d"
  for base in bench8 benchj bench4; do
    [ "$f" -lt 13 ] || [ "$base" = bench8 ] || continue
    cp "$work/pairs/$base".* "$game/$d/"
  done
  if ((f % 2 == 0)); then
    cp "$work/pairs/bench.pal" "$game/$d/BENCH8.PAL"
  else
    cp "$work/pairs/bench.pal" "$game/$d/game.pal"
    cp "$work/pairs/bench.pal" "$game/$d/menu.pal"
    map+="\"$d/*\": \"$d/game.pal\", "
  fi
done
echo "${map%, }}" > "$work/map.json"
pairs=$("$pixdump" list --json --palettes "$work/map.json" "$game" |
  python3 -c 'import json, sys; ps = [p for p in json.load(sys.stdin)["pairs"] if p["palette"]]
print(len(ps))
for p in ps: print(p["tab"], p["palette"], p["pair"])' > "$work/pairs.txt"; head -1 "$work/pairs.txt")
tail -n +2 "$work/pairs.txt" > "$work/pairs.list"
echo "$pairs pairs of $count pictures, $(nproc) processors here"

# The pairs one after another, each by a single-pair run.
cat > "$work/one_by_one.sh" <<SCRIPT
#!/usr/bin/env bash
set -e
while read -r tab palette pair; do
  "$pixdump" extract -q -p "\$palette" -o "\$pair" "\$tab"
done < "$work/pairs.list"
SCRIPT
chmod +x "$work/one_by_one.sh"

variants=(single "${workers[@]}")
for v in "${variants[@]}"; do : > "$work/t.$v"; : > "$work/m.$v"; : > "$work/c.$v"; done
for ((i = 0; i < runs; i++)); do
  for v in "${variants[@]}"; do
    if [ "$v" = single ]; then
      read -r t m c < <(timed_run "$out" "$work/one_by_one.sh")
    else
      read -r t m c < <(timed_run "$out" "$pixdump" extract -q -j "$v" --palettes "$work/map.json" -o . "$game")
    fi
    echo "$t" >> "$work/t.$v"; echo "$m" >> "$work/m.$v"; echo "$c" >> "$work/c.$v"
  done
done

printf '\n%-8s %8s %8s %8s %9s %8s %8s %8s %10s %10s\n' run "wall s" "best s" "cpu s" "pict/s" "x -j1" "x one" \
  "target" "peak MiB" "bound MiB"
base_t=$(median < "$work/t.${workers[0]}")
base_m=$(median < "$work/m.${workers[0]}")
single_t=$(median < "$work/t.single")
for v in "${variants[@]}"; do
  n=$([ "$v" = single ] && echo 1 || echo "$v")
  awk -v run="$([ "$v" = single ] && echo one-by-one || echo "-j $v")" -v t="$(median < "$work/t.$v")" \
      -v best="$(sort -g "$work/t.$v" | head -1)" -v c="$(median < "$work/c.$v")" -v m="$(median < "$work/m.$v")" \
      -v pictures="$((pairs * count))" -v bt="$base_t" -v st="$single_t" -v bm="$base_m" -v n="$n" \
      -v single="$([ "$v" = single ] && echo 1 || echo 0)" 'BEGIN {
    if (single) printf "%-8s %8.3f %8.3f %8.2f %9.0f %8s %8s %8s %10.1f %10s\n", run, t, best, c, pictures / t, "-", "-", "-", m / 1024, "-"
    else printf "%-8s %8.3f %8.3f %8.2f %9.0f %8.2f %8.2f %8.2f %10.1f %10.1f\n", run, t, best, c, pictures / t, bt / t, st / t,
                0.6 * n, m / 1024, n * bm / 1024 + 16 }'
done
