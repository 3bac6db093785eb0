#!/usr/bin/env bash
# Takes a real screenshot of the blendgrid window, at the moment its legend
# arrives, and ends the program as a user would, with a key press.
#
#   screenshot.sh BLENDGRID OUT.png      (DISPLAY must be set)
set -euo pipefail

program=${1:?usage: screenshot.sh BLENDGRID OUT.png}
out=${2:?usage: screenshot.sh BLENDGRID OUT.png}
legend=$(mktemp)
trap 'rm -f "$legend"; [ -z "${pid:-}" ] || kill "$pid" 2>/dev/null || true' EXIT

"$program" >"$legend" &
pid=$!
for _ in $(seq 3000); do
  [ -s "$legend" ] && break
  kill -0 "$pid" 2>/dev/null || { echo "screenshot.sh: blendgrid ended early" >&2; exit 1; }
  sleep 0.01
done
[ -s "$legend" ] || { echo "screenshot.sh: no legend after 30 s" >&2; exit 1; }
window=$(timeout 10 xdotool search --sync --pid "$pid" | head -n 1)
# Without the date and time chunks, so that the same window gives the same
# file, byte for byte.
xwd -silent -id "$window" | convert xwd:- -alpha off -define png:exclude-chunk=date,time "$out"
xdotool mousemove --window "$window" 200 200 key q
wait "$pid" || true
pid=""
echo "screenshot.sh: wrote $out"
