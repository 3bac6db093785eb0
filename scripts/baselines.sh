#!/usr/bin/env bash
# Writes this machine's stored runs, to compare later runs against with
# blendgrid-report --against: the twin report and the sweep, on each SDL 1.2
# implementation installed, as the programs print them with --json, gzipped
# reproducibly, one file each:
#   DIR/twin-pairs-classic-x86_64.json.gz, DIR/sweep-sdl2-based-x86_64.json.gz, ...
#
#   baselines.sh BLENDGRID-REPORT DIR
set -euo pipefail

report=${1:?usage: baselines.sh BLENDGRID-REPORT DIR}
dir=${2:?usage: baselines.sh BLENDGRID-REPORT DIR}
# jq checks the runs: where it is missing, the one line that compare.sh says.
"$(dirname "$0")/compare.sh" --check || exit 2
machine=$(uname -m)
mkdir -p "$dir"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# NAME|IMPLEMENTATION (as the JSON names it)|LIBRARY DIRECTORY (empty: the classic SDL)
implementations=("classic|classic|")
libraries=$("$(dirname "$0")/../platforms/sdl12-compat.sh") || exit 2
[ -z "$libraries" ] || implementations+=("sdl2-based|SDL2-based|$libraries")

for entry in "${implementations[@]}"; do
  IFS='|' read -r name implementation libraries <<<"$entry"
  environment=(-u LD_LIBRARY_PATH)
  [ -z "$libraries" ] || environment=(LD_LIBRARY_PATH="$libraries")
  for kind in twin-pairs sweep; do
    args=(--json)
    [ "$kind" = sweep ] && args+=(--sweep)
    status=0
    env "${environment[@]}" "$report" "${args[@]}" >"$work/run.json" || status=$?
    # Differences (1) are what the run found; only an error (2) fails.
    [ "$status" -le 1 ] || { echo "baselines.sh: the $kind on the $implementation SDL failed" >&2; exit 2; }
    loaded=$(jq -r '.sdl.implementation' "$work/run.json")
    if [ "$loaded" != "$implementation" ]; then
      echo "baselines.sh: the $implementation SDL was asked for, and the $loaded one ran" >&2
      exit 2
    fi
    target="$dir/$kind-$name-$machine.json.gz"
    gzip -9n <"$work/run.json" >"$work/run.json.gz"
    mv "$work/run.json.gz" "$target"
    echo "$target: the ${kind/-/ } on the $implementation SDL 1.2, $machine"
  done
done
