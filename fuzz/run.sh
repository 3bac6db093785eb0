#!/usr/bin/env bash
# Runs the stored run fuzzer for a stated time in JOBS processes, on a
# working copy of the seeds in WORKDIR/corpus that grows from run to run,
# and sums up what it did. Each input that failed is kept in
# WORKDIR/artifacts and shown with the place it failed at; any such input
# makes the exit status 1.
#
#   run.sh FUZZER SECONDS JOBS WORKDIR
set -euo pipefail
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
before=$(mktemp)
trap 'rm -f "$before"' EXIT
ls "$artifacts" >"$before"

# Each process that fails is replaced and the run goes on, so that one fault
# found early does not end it. A gzip file may unpack to 64 MiB, hence the
# memory and the time allowed to one input.
echo "Fuzzing the stored run reader for ${seconds} s in ${jobs} processes; the log is $log"
"$fuzzer" -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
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
sed "s|^|$artifacts/|" <<<"$found" | xargs -d '\n' -P "$jobs" -I{} bash -c 'place "$1"' _ {} |
  sort -t $'\t' -k3,3 -k1,1n |
  awk -F '\t' '$3 != last { if (NR > 1) print "    " n " inputs; the smallest: " first
                            last = $3; n = 0; first = $2 " (" $1 " bytes)"; print $3 }
               { n++ } END { print "    " n " inputs; the smallest: " first }'
exit 1
