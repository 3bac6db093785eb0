#!/usr/bin/env bash
# Runs the stored run fuzzer for a stated time in JOBS processes, on a
# working copy of the seeds in WORKDIR/corpus that grows from run to run,
# and sums up what it did. Each input that failed is kept in
# WORKDIR/artifacts and shown with the place it failed at; any such input
# makes the exit status 1.
#
#   run.sh FUZZER SECONDS JOBS WORKDIR
#   run.sh --check SECONDS JOBS    checks the two numbers alone
#
# SECONDS and JOBS are whole numbers, written plainly: anything else is
# refused in one line, exit status 2, before anything is done. Ended by a
# signal (TERM, INT, HUP, as timeout and ^C end it), it ends every process
# of the fuzzer's and removes their temporary files, which go under
# WORKDIR rather than /tmp.
set -euo pipefail

# whole NAME VALUE MOST UNIT: VALUE is a whole number from 1 to MOST.
whole() {
  [[ "$2" =~ ^[1-9][0-9]{0,9}$ ]] && (($2 <= $3)) ||
    { echo "run.sh: $1: '${2//[^[:print:]]/?}' is not a whole number of $4 from 1 to $3" >&2; exit 2; }
}
check() {
  whole SECONDS "$1" 86400 seconds
  whole JOBS "$2" 1024 processes
}
usage="usage: run.sh FUZZER SECONDS JOBS WORKDIR | --check SECONDS JOBS"
if [ "${1:-}" = --check ]; then
  [ "$#" -eq 3 ] || { echo "$usage" >&2; exit 2; }
  check "$2" "$3"
  exit 0
fi
[ "$#" -eq 4 ] || { echo "$usage" >&2; exit 2; }
check "$2" "$3"
fuzzer=$1
seconds=$2
jobs=$3
work=$4
here=$(cd "$(dirname "$0")" && pwd)

corpus=$work/corpus
artifacts=$work/artifacts
log=$work/fuzz.log
mkdir -p "$corpus" "$artifacts"
cp -n "$here"/seeds/* "$corpus"/

# What runs long runs in a session of its own, so that it is ended whole,
# with whatever it started; its temporary files (libFuzzer's fork mode
# keeps its jobs' inputs and logs in TMPDIR) are in a directory of this
# run's own, removed at the end however the run ends.
own=$(mktemp -d "$work/run.XXXXXX")
export TMPDIR=$own
group=
# running: a process of the session runs yet. One that has ended does not,
# though it stays in the process table until its parent reaps it, and the
# parent that an orphan is handed to may take a second or two.
running() {
  local stat line fields
  for stat in /proc/[0-9]*/stat; do
    { read -r line <"$stat"; } 2>/dev/null || continue
    read -ra fields <<<"${line##*) }"
    [ "${fields[2]}" != "$group" ] || [ "${fields[0]}" = Z ] || return 0
  done
  return 1
}
# stop: ends the session that runs, TERM first, KILL to what is left after
# five seconds.
stop() {
  [ -n "$group" ] || return 0
  kill -TERM -- "-$group" 2>/dev/null || true
  for _ in $(seq 50); do
    running || break
    sleep 0.1
  done
  ! running || kill -KILL -- "-$group" 2>/dev/null || true
  group=
}
# A second signal, as timeout sends one to the script and one to its
# process group, does not cut the cleaning short.
trap 'trap "" TERM INT HUP; stop; rm -rf "$own"' EXIT
for signal in TERM INT HUP; do
  trap "trap '' TERM INT HUP; exit $((128 + $(kill -l "$signal")))" "$signal"
done
# alone COMMAND...: COMMAND in a session of its own, waited for; its exit
# status is its own. The shell, waiting, takes a signal at once.
alone() {
  local status=0
  setsid "$@" &
  group=$!
  wait "$group" || status=$?
  group=
  return "$status"
}

before=$own/before
ls "$artifacts" >"$before"

# Each process that fails is replaced and the run goes on, so that one fault
# found early does not end it. A gzip input may state, in its last four
# bytes, any size up to the reader's cap of 128 MiB (kLargestStoredRun in
# src/runs/stored_run.h), and the reader makes that much room; what an
# input of -max_len, 64 KiB, really unpacks to is at most about 64 MiB
# (deflate packs at most 1032 to 1), which takes about five times that to
# read: hence the memory and the time allowed to one input.
echo "Fuzzing the stored run reader for ${seconds} s in ${jobs} processes; the log is $log"
alone "$fuzzer" -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
  -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -max_len=65536 \
  -dict="$here/stored_run.dict" -artifact_prefix="$artifacts/" "$corpus" >"$log" 2>&1 || true

# The last line of figures: "#EXECS: cov: EDGES ft: FEATURES corp: INPUTS
# exec/s N oom/timeout/crash: O/T/C time: Ss job: J ...".
figures=$(grep -E '^#[0-9]+: cov: ' "$log" | tail -n 1 || true)
[ -n "$figures" ] || { echo "fuzz: the fuzzer gave no figures; see $log" >&2; exit 2; }
read -r execs edges features inputs failures time <<<"$(sed -E \
  's/^#([0-9]+): cov: ([0-9]+) ft: ([0-9]+) corp: ([0-9]+) .* oom\/timeout\/crash: ([0-9\/]+) time: ([0-9]+)s.*/\1 \2 \3 \4 \5 \6/' <<<"$figures")"
echo "=== ${time} s, ${execs} executions, coverage ${edges} edges (${features} features)," \
  "corpus ${inputs} inputs, out of memory/timed out/crashed: ${failures}"

found=$(ls "$artifacts" | comm -13 "$before" - || true)
if [ -z "$found" ]; then
  echo "=== nothing found"
  exit 0
fi
# Where an input fails, as "SIZE<tab>FILE<tab>WHAT, at FILE:LINE": the first
# line of the report, less what differs from one run to the next, and the
# first frame in the program's own code.
place() {
  local report what where
  report=$("$fuzzer" -runs=1 "$1" 2>&1 || true)
  what=$(grep -m1 -E 'Assertion|ERROR: AddressSanitizer|runtime error|ERROR: libFuzzer' <<<"$report" |
    sed -E 's/^[^ :]+: (\/)/\1/; s/^==[0-9]+== ?//; s/(AddressSanitizer: [a-z-]+).*/\1/' || true)
  where=$(grep -m1 -oE '/src/[^ ]+:[0-9]+' <<<"$report" | sed 's|.*/src/|src/|' || true)
  printf '%s\t%s\t%s\n' "$(stat -c %s "$1")" "$1" "${what:-passes when run alone}${where:+, at $where}"
}
export -f place
export fuzzer

# The inputs that fail at one place are one fault: each is shown once, with
# how many inputs reach it and the smallest of them.
echo "=== $(wc -l <<<"$found") failing inputs, in $artifacts; at these places:"
sed "s|^|$artifacts/|" <<<"$found" >"$own/found"
alone xargs -a "$own/found" -d '\n' -P "$jobs" -I{} bash -c 'place "$1"' _ {} >"$own/places"
sort -t $'\t' -k3,3 -k1,1n "$own/places" |
  awk -F '\t' '$3 != last { if (NR > 1) print "    " n " inputs; the smallest: " first
                            last = $3; n = 0; first = $2 " (" $1 " bytes)"; print $3 }
               { n++ } END { print "    " n " inputs; the smallest: " first }'
exit 1
