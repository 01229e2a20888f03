# Shared by the benchmark scripts: sourced after `build` and `work` are set.
TIME=/usr/bin/time
[ -x "$TIME" ] || { echo "GNU time is needed: sudo apt-get install time"; exit 1; }

tool_path() { echo "$build/tools/$1/$1"; }

# One timed run in an empty folder: prints "seconds peak_kib", the wall time
# to the millisecond (GNU time gives only hundredths) and the peak resident
# memory.
timed_run() {
  local dir=$1; shift
  rm -rf "$dir" && mkdir -p "$dir"
  local TIMEFORMAT=%3R seconds
  seconds=$( { time (cd "$dir" && "$TIME" -f "%M" -o "$work/peak.txt" "$@" > /dev/null); } 2>&1 )
  echo "$seconds $(cat "$work/peak.txt")"
}

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
