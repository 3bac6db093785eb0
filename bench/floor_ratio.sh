#!/usr/bin/env bash
# The sweep against its floor, on each SDL 1.2 implementation installed:
# a whole `blendgrid-report --sweep --json --jobs 1` (the probes, its
# one worker and the parent together) against blendgrid_sweep_floor, which makes the same
# draws, conversions and blits and measures nothing. What lies between
# them is the report's own measuring and writing.
#
#   floor_ratio.sh TREE [DESTINATION]
#
# TREE is a build tree that holds both programs. DESTINATION, a name that
# --destination takes, narrows both to it; without one, every destination.
# Where valgrind is installed the two are counted in instructions under
# callgrind, summed over every process (about ten minutes for one
# destination, half an hour for all, on each implementation); where it is
# not, in wall time, the median of five runs each.
set -euo pipefail
here=$(dirname "$0")
[ "$#" -ge 1 ] && [ "$#" -le 2 ] || { echo "usage: floor_ratio.sh TREE [DESTINATION]" >&2; exit 2; }
tree=$1
destination=${2:-}
report=$tree/blendgrid-report
floor=$tree/bench/blendgrid_sweep_floor
for program in "$report" "$floor"; do
  [ -x "$program" ] || { echo "floor_ratio.sh: $program is not built" >&2; exit 2; }
done
sweep=("$report" --sweep --json --jobs 1)
floored=("$floor")
if [ -n "$destination" ]; then
  sweep+=(--destination "$destination")
  floored+=("$destination")
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The instructions of every process of one run: callgrind writes a file a
# process, each with its total on a "summary:" line.
instructions() {
  local name=$1; shift
  mkdir "$scratch/$name"
  valgrind --tool=callgrind --trace-children=yes \
    --callgrind-out-file="$scratch/$name/callgrind.%p" "$@" >/dev/null 2>"$scratch/$name.log" ||
    [ $? -eq 1 ]  # the sweep finds differences: its exit status 1 is no failure
  awk '/^summary:/ { total += $2 } END { printf "%.0f\n", total }' "$scratch/$name"/callgrind.*
}

# The median wall time of five runs, in seconds.
seconds() {
  local i
  for i in 1 2 3 4 5; do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null || [ $? -eq 1 ]
    end=$(date +%s.%N)
    awk -v start="$start" -v end="$end" 'BEGIN { printf "%.3f\n", end - start }'
  done | sort -n | sed -n 3p
}

implementations=(classic "")
compat=$("$here/../platforms/sdl12-compat.sh")
[ -z "$compat" ] || implementations+=(SDL2-based "$compat")

if command -v valgrind >/dev/null; then
  unit="instructions (callgrind, every process)"
  measure=instructions
  show() { awk -v n="$1" 'BEGIN { printf "%.2f G", n / 1e9 }'; }
else
  unit="seconds of wall time (median of 5; install valgrind to count instructions)"
  measure=seconds
  show() { printf "%.3f s" "$1"; }
fi
echo "The sweep against its floor, ${destination:-every destination}, in $unit:"
printf "%-15s %-28s %-12s %s\n" implementation "--sweep --json --jobs 1" floor ratio
for ((i = 0; i < ${#implementations[@]}; i += 2)); do
  name=${implementations[i]}
  dir=${implementations[i + 1]}
  run=(env)
  [ -z "$dir" ] || run+=("LD_LIBRARY_PATH=$dir")
  if [ $measure = instructions ]; then
    # Both at once: each is one process at a time.
    instructions "$name-sweep" "${run[@]}" "${sweep[@]}" >"$scratch/$name-sweep.count" &
    instructions "$name-floor" "${run[@]}" "${floored[@]}" >"$scratch/$name-floor.count" &
    wait
    a=$(cat "$scratch/$name-sweep.count")
    b=$(cat "$scratch/$name-floor.count")
  else
    a=$(seconds "${run[@]}" "${sweep[@]}")
    b=$(seconds "${run[@]}" "${floored[@]}")
  fi
  printf "%-15s %-28s %-12s %s\n" "$name" "$(show "$a")" "$(show "$b")" \
    "$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", a / b }')"
done
