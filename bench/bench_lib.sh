# Shared by the benchmark scripts, sourced with the script's first two
# arguments: `source bench_lib.sh <build folder> <work folder>` sets `build`
# and `work` (made if missing) as absolute paths. The runs write their BMP
# files under PIXDUMP_BENCH_OUT when it is set (a tmpfs folder such as
# /dev/shm/bench takes the disk's own noise out), else under the work folder.
build=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)
TIME=/usr/bin/time
[ -x "$TIME" ] || { echo "GNU time is needed: sudo apt-get install time"; exit 1; }

tool_path() { echo "$build/tools/$1/$1"; }
# The modern program most of the benchmarks time.
pixdump=$(tool_path pixdump)
out_root=${PIXDUMP_BENCH_OUT:-$work}

# The benchmark's pairs, `count` pictures per format, made afresh in `dir`.
make_pairs() {
  local dir=$1 count=$2
  echo "Generating $count pictures per format in $dir ..."
  rm -rf "$dir" && mkdir -p "$dir"
  "$build/bench/make_bench_data" "$dir" "$count"
}

# One timed run in an empty folder: prints "seconds peak_kib cpu_seconds":
# the wall time to the millisecond (GNU time gives only hundredths), the
# peak resident memory, and the processor time (user and system), which a
# shared disk disturbs far less than the wall time. The files of the run
# before are removed and written back first, so that each run starts from
# the same state of the disk.
timed_run() {
  local dir=$1; shift
  rm -rf "$dir" && mkdir -p "$dir" && sync
  local TIMEFORMAT=%3R seconds
  seconds=$( { time (cd "$dir" && "$TIME" -f "%M %U %S" -o "$work/peak.txt" "$@" > /dev/null); } 2>&1 )
  read -r peak user system < "$work/peak.txt"
  echo "$seconds $peak $(awk -v u="$user" -v s="$system" 'BEGIN {print u + s}')"
}

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
