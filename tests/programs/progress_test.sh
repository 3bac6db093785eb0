#!/usr/bin/env bash
# The sweep's progress line, through a pseudo-terminal (script): on a
# terminal, standard error shows how many cases of the total are measured,
# redrawn in place, rising and never past the total, and the line is
# cleared at the end; the report on standard output is the one written
# without a terminal. Where standard error is not a terminal it holds
# nothing at all.
#
#   progress_test.sh BLENDGRID-REPORT
set -euo pipefail
report=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

# One worker and two destinations: long enough for several tenths of a
# second on any machine, short enough under a sanitizer. The blit families
# come after, with a line of their own: one small family of them.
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
total=$((2 * 4 * 4 * 256))
family_last=0
for line in "${lines[@]}"; do
  if [[ $line =~ ^measuring\ the\ blit\ families:\ ([0-9]+)\ of\ ([0-9]+)\ units,\ [0-9.]+\ s(,\ about\ [0-9.]+\ s\ left)?$ ]]; then
    [[ ${BASH_REMATCH[1]} -ge $family_last && ${BASH_REMATCH[1]} -le ${BASH_REMATCH[2]} ]] ||
      fail "the families' count went from $family_last to ${BASH_REMATCH[1]}"
    family_last=${BASH_REMATCH[1]}
    continue
  fi
  [[ $family_last -eq 0 ]] || fail "the sweep's line after the families': $line"
  if [[ ! $line =~ ^measuring\ the\ sweep:\ ([0-9]+)\ of\ ([0-9]+)\ cases,\ [0-9.]+\ s(,\ about\ [0-9.]+\ s\ left)?$ ]]; then
    fail "a line of another form: $(printf '%s' "$line" | cat -v)"
    continue
  fi
  done_=${BASH_REMATCH[1]}
  [[ ${BASH_REMATCH[2]} -eq $total ]] || fail "a total of ${BASH_REMATCH[2]}, not $total: $line"
  [[ $done_ -ge $last && $done_ -le $total ]] || fail "the count went from $last to $done_"
  last=$done_
done

[[ $failed -eq 0 ]] && echo "${#lines[@]} progress lines, the last at $last of $total cases"
exit "$failed"
