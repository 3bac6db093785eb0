#!/usr/bin/env bash
# The matrix of a directory of 16 full sweeps, every platform of
# platforms.txt on both implementations as make compare keeps them, is made
# within the 900 MiB of address space that docs/platforms.md gives it:
# it holds the cases of a few runs at a time, not the directory's. The runs
# are the shipped sweeps, each stored again as another platform's, so every
# platform equals amd64 and differs from itself as amd64 does. A build
# without shadow memory only, which no address space limit allows.
#
#   matrix_memory_test.sh BLENDGRID-REPORT
set -euo pipefail
report=$1
here=$(cd "$(dirname "$0")/../.." && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/runs"

# store PLATFORM RUNS IMPLEMENTATION: the shipped sweep of IMPLEMENTATION,
# gzipped as make compare keeps it, as PLATFORM's run, which ran as the
# table's RUNS column says.
store() {
  local platform=$1 runs=$2 implementation=$3 ran emulator=null
  case $runs in
    native) ran=natively ;;
    loader) ran="through its loader" ;;
    *) ran=emulated emulator="\"$runs-static\"" ;;
  esac
  zcat "$here/baselines/sweep-$implementation-x86_64.json.gz" |
    sed "1,30{s/\"platform\": \"amd64\"/\"platform\": \"$platform\"/
              s/\"ran\": \"natively\"/\"ran\": \"$ran\"/
              s/\"emulator\": null/\"emulator\": $emulator/}" |
    gzip -1n >"$scratch/runs/sweep-$platform-$implementation.json.gz"
}

cores=$(nproc)
while read -r platform _ _ _ runs _; do
  for implementation in classic sdl2-based; do
    while [[ $(jobs -rp | wc -l) -ge $cores ]]; do wait -n; done
    store "$platform" "$runs" "$implementation" &
  done
done < <(grep -v '^#' "$here/platforms/platforms.txt")
while [[ -n $(jobs -rp) ]]; do wait -n; done
[[ $(find "$scratch/runs" -name '*.json.gz' | wc -l) -eq 16 ]]

status=0
prlimit --as=$((900 << 20)) "$report" --matrix "$scratch/runs" --json \
  >"$scratch/matrix.json" 2>"$scratch/err.txt" || status=$?
if [[ $status -ne 1 || -s $scratch/err.txt ]]; then
  echo "FAIL: the matrix of 16 full sweeps under --as=900M: exit status $status, not 1; standard error: $(head -c 2000 "$scratch/err.txt")" >&2
  echo "0 passed, 1 failed"
  exit 1
fi
# Each platform's runs against amd64's are equal, and its SDL2-based run
# against its classic one is what amd64's is, case for case.
if ! jq -e '
    [.platforms[].comparisons[]] as $all
    | ($all | map(select(.stored.platform == "amd64" and .stored.implementation == .this.implementation)))
        as $againstAmd64
    | ($all | map(select(.stored.platform == .this.platform))) as $itself
    | ($all | length) == 22 and ($againstAmd64 | length) == 14 and ($itself | length) == 8
      and ($againstAmd64 | all(.equal and .sweep.cases.equal > 0))
      and ($itself | all(.equal | not)) and ($itself | map(.sweep) | unique | length) == 1' \
  "$scratch/matrix.json" >/dev/null; then
  echo "FAIL: the matrix of 16 full sweeps: $(head -c 2000 "$scratch/matrix.json")" >&2
  echo "0 passed, 1 failed"
  exit 1
fi
echo "1 passed, 0 failed"
