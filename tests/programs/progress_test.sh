#!/usr/bin/env bash
# The sweep's progress line, through a pseudo-terminal (script): on a
# terminal, standard error shows how many units of the total are measured,
# redrawn in place, rising and never past the total, and the line is
# cleared at the end; the report on standard output is the one written
# without a terminal. Where standard error is not a terminal it holds
# nothing at all. On a terminal narrower than the line (a tmux pane) the
# line is cut to fit and never wraps, and follows the terminal as it is
# widened.
#
#   progress_test.sh BLENDGRID-REPORT
set -euo pipefail
report=$1
scratch=$(mktemp -d)
socket=$scratch/tmux.socket
in_tmux() { env -u TMUX tmux -S "$socket" -f /dev/null "$@"; }
trap 'in_tmux kill-server 2>/dev/null || true; rm -rf "$scratch"' EXIT
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

# One worker and two destinations: long enough for several tenths of a
# second on any machine, short enough under a sanitizer, with one small
# family of the blit families, measured by the same workers.
options=(--sweep --jobs 1 --destination XRGB8888,RGB565 --family colour-key)
status=0
"$report" "${options[@]}" >"$scratch/plain.out" 2>"$scratch/plain.err" || status=$?
[[ $status -le 1 ]] || fail "without a terminal: exit status $status"
[[ ! -s $scratch/plain.err ]] || fail "without a terminal, standard error holds: $(head -c 300 "$scratch/plain.err")"

# script runs the report on a terminal of its own and keeps all it wrote
# there; standard output goes to a file all the same.
printf -v command '%q ' "$report" "${options[@]}"
script -qec "$command >$scratch/terminal.out" "$scratch/typescript" >/dev/null </dev/null || true
cmp -s "$scratch/plain.out" "$scratch/terminal.out" ||
  fail "the report on a terminal differs from the one without"

# What the report wrote to the terminal, without script's own lines.
sed -e '/^Script started/d' -e '/^Script done/d' "$scratch/typescript" | tr -d '\n' >"$scratch/shown"
clear=$'\r\033[K'
shown=$(<"$scratch/shown")
[[ $shown == *"$clear" ]] || fail "the line is not cleared at the end: $(tail -c 120 "$scratch/shown" | cat -v)"
mapfile -t lines < <(awk -v RS=$'\r\033\\[K' 'NF' "$scratch/shown")
if [[ ${#lines[@]} -eq 0 ]]; then
  fail "no progress was shown"
fi
last=0
total=
for line in "${lines[@]}"; do
  if [[ ! $line =~ ^measuring\ the\ sweep:\ ([0-9]+)\ of\ ([0-9]+)\ units,\ [0-9.]+\ s(,\ about\ [0-9.]+\ s\ left)?$ ]]; then
    fail "a line of another form: $(printf '%s' "$line" | cat -v)"
    continue
  fi
  done_=${BASH_REMATCH[1]}
  # The sweep's own units, of a colour and alpha each, and the family's.
  total=${total:-${BASH_REMATCH[2]}}
  [[ ${BASH_REMATCH[2]} -eq $total && $total -gt $((4 * 256)) ]] ||
    fail "a total of ${BASH_REMATCH[2]}, after $total: $line"
  [[ $done_ -ge $last && $done_ -le $total ]] || fail "the count went from $last to $done_"
  last=$done_
done

[[ $failed -eq 0 ]] && echo "${#lines[@]} progress lines, the last at $last of $total units"

# In a tmux pane 20 columns wide, which a real terminal's screen is: a line
# that wrapped there would leave a row behind at each redraw. The pane's
# command prints END once the report has ended; the screen and all that
# was written to the pane (pipe-pane) are read once END is there.
if ! command -v tmux >/dev/null; then
  fail "tmux is not installed (apt-get install tmux)"
  exit "$failed"
fi

# until_holds TEXT COMMAND...: waits until what COMMAND prints holds TEXT,
# for a minute at most.
until_holds() {
  local text=$1
  shift
  for _ in $(seq 1200); do
    [[ $("$@") == *"$text"* ]] && return 0
    sleep 0.05
  done
  return 1
}

# in_narrow_pane NAME WIDEN OPTIONS...: the report with OPTIONS in a pane
# 20 columns wide, widened to WIDEN columns, unless that is 0, once the
# sweep's line has shown. Leaves what it wrote to the pane in
# $scratch/NAME.shown and the screen after it in $scratch/NAME.screen.
in_narrow_pane() {
  local name=$1 widen=$2
  shift 2
  local command wait_for
  printf -v command '%q ' "$report" "$@"
  printf -v wait_for '%q ' tmux -S "$socket" wait-for
  in_tmux new-session -d -x 20 -y 10 \
    "${wait_for}go; $command>$scratch/$name.out; printf END; exec ${wait_for}end"
  in_tmux pipe-pane -o "cat >$scratch/$name.shown"
  in_tmux wait-for -S go
  if [[ $widen -gt 0 ]]; then
    until_holds "measuring the sweep" cat "$scratch/$name.shown" ||
      fail "$name: no progress was shown"
    in_tmux resize-window -x "$widen" -y 10
  fi
  until_holds END in_tmux capture-pane -p || fail "$name: the report did not end in a minute"
  until_holds END cat "$scratch/$name.shown" || fail "$name: the pane's output did not come"
  in_tmux capture-pane -p >"$scratch/$name.screen"
  in_tmux kill-server
}

# Each drawing of the line in what the report wrote to the pane, one a line.
drawings() { sed 's/END$//' "$scratch/$1.shown" | awk -v RS=$'\r\033\\[K' 'NF'; }

# One destination: each drawing of the line is cut to 19 columns, the
# cursor short of the last one, and the screen holds nothing of it after.
in_narrow_pane narrow 0 --sweep --jobs 1 --destination RGB565 --family colour-key
mapfile -t narrow < <(drawings narrow)
[[ ${#narrow[@]} -gt 0 ]] || fail "in 20 columns, no progress was shown"
for line in "${narrow[@]}"; do
  [[ ${#line} -le 19 && "measuring the sweep: " == "$line"* ]] ||
    fail "in 20 columns, a line not cut to 19: $(printf '%s' "$line" | cat -v)"
done
[[ $(tr -d ' \n' <"$scratch/narrow.screen") == END ]] ||
  fail "in 20 columns, the screen holds more than END after the run: $(cat -A "$scratch/narrow.screen")"

# Widened to 40 while the sweep is measured: its line, begun in 20
# columns, is drawn wider from the next redraw on, and at most in 39.
in_narrow_pane widened 40 "${options[@]}"
mapfile -t widened < <(drawings widened)
wider=0
for line in "${widened[@]}"; do
  [[ ${#line} -le 39 && $line == "measuring the "* ]] ||
    fail "widened to 40, a line not cut to 39: $(printf '%s' "$line" | cat -v)"
  [[ ${#line} -gt 19 && $line == "measuring the sweep: "* ]] && wider=$((wider + 1))
done
[[ $wider -gt 0 ]] || fail "widened to 40, the sweep's line stayed in 19 columns: ${widened[*]}"
[[ $(tr -d ' \n' <"$scratch/widened.screen") == END ]] ||
  fail "widened, the screen holds more than END after the run: $(cat -A "$scratch/widened.screen")"

[[ $failed -eq 0 ]] && echo "in 20 columns: ${#narrow[@]} lines cut to 19; widened to 40: $wider wider"
exit "$failed"
