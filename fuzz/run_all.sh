#!/usr/bin/env bash
# Runs every libFuzzer target for a bounded time, all at once, starting from
# the seeds and the regression inputs. A crash or a failed invariant leaves
# its input in <work>/<target>/ and makes the script fail.
#   fuzz/run_all.sh <fuzz build folder> <seconds per target> <work folder>
set -uo pipefail
build=$1
seconds=$2
work=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"
# The targets are those the build made (fuzz/CMakeLists.txt lists them).
if [ ! -r "$build/fuzz/targets.txt" ]; then
  echo "$build/fuzz/targets.txt is missing: configure $build with -DPIXDUMP_BUILD_FUZZERS=ON" >&2
  exit 1
fi
targets=$(cat "$build/fuzz/targets.txt")
"$build/fuzz/make_seeds" "$work/seeds" || exit 1
for t in $targets; do
  mkdir -p "$work/$t/corpus"
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$work/$t/" "$work/$t/corpus" "$work/seeds/$t" "$here/regressions/$t" \
    > "$work/$t/log" 2>&1 &
done
wait
status=0
for t in $targets; do
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$work/$t/log" | awk '{print $2}')
  if grep -q -E '^==[0-9]+==ERROR|invariant failed|deadly signal|Timeout|out-of-memory' "$work/$t/log"; then
    echo "fuzz_$t: FAILED after ${runs:-?} runs; input kept in $work/$t/"
    grep -m 5 -E 'ERROR|invariant failed|SUMMARY' "$work/$t/log"
    status=1
  else
    echo "fuzz_$t: ${runs:-?} runs in $seconds s, nothing found"
  fi
done
exit $status
