#!/usr/bin/env bash
# How fast the gallery page opens in headless Chromium, for a pair of 200
# pictures beside one of 20,000 (the 8bpp pairs of the benchmark's data):
# the medians of bench/gallery_load.py over fresh browsers, in milliseconds
# from the start of the navigation to the page parsed, to its first screen
# of pictures shown, and to the load event, and the pictures fetched by then.
#   bench/gallery_bench.sh <build folder> <work folder> [runs]
set -euo pipefail
runs=${3:-5}
source "$(dirname "$0")/bench_lib.sh" "$1" "$2"

pages=()
for count in 200 20000; do
  make_pairs "$work/data$count" "$count" > /dev/null
  rm -rf "$work/gallery$count"
  "$pixdump" extract -q --gallery -p "$work/data$count/bench.pal" -o "$work/gallery$count" "$work/data$count/bench8"
  pages+=("$work/gallery$count/index.html")
done
python=$(command -v /usr/bin/python3 || command -v python3)
"$python" "$(dirname "$0")/gallery_load.py" --runs "$runs" "${pages[@]}"
