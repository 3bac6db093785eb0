#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb on a free display number,
# and ends that server afterwards, whatever the command did.
#
#   with-xvfb.sh COMMAND [ARGS...]
set -euo pipefail

[ "$#" -gt 0 ] || { echo "usage: with-xvfb.sh COMMAND [ARGS...]" >&2; exit 2; }

fifo_dir=$(mktemp -d)
mkfifo "$fifo_dir/display"
# -displayfd: the server picks the first free display number and reports it.
# -noreset: the server must not restart between one test's program and the next.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1024x768x24 3>"$fifo_dir/display" \
  >"$fifo_dir/xvfb.log" 2>&1 &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -rf "$fifo_dir"
}
trap cleanup EXIT

display=""
if ! read -r -t 30 display <"$fifo_dir/display" || [ -z "$display" ]; then
  echo "with-xvfb.sh: Xvfb did not start:" >&2
  cat "$fifo_dir/xvfb.log" >&2
  exit 1
fi

export DISPLAY=":$display"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
echo "with-xvfb.sh: Xvfb on $DISPLAY"
status=0
"$@" || status=$?
exit "$status"
