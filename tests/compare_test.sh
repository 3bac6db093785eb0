#!/usr/bin/env bash
# make compare's script: one labelled report for each SDL 1.2 implementation
# installed, each run to its end, and differing pairs are not a failure.
#
#   compare_test.sh COMPARE.SH BLENDGRID-REPORT IMPLEMENTATIONS
set -euo pipefail
script=$1
report=$2
expected=$3

fail() { echo "FAIL: $*" >&2; exit 1; }

status=0
out=$(bash "$script" "$report") || status=$?
[ "$status" -eq 0 ] || fail "compare.sh exited $status"$'\n'"$out"

headings=$(grep -c '^=== .*SDL 1.2 (' <<<"$out" || true)
[ "$headings" -eq "$expected" ] || fail "$headings headings, expected $expected"$'\n'"$out"
grep -q '^=== classic SDL 1.2 (libsdl1.2debian) ===$' <<<"$out" || fail "no classic heading"
if [ "$expected" -gt 1 ]; then
  grep -q '^=== SDL2-based SDL 1.2 (libsdl1.2-compat, ' <<<"$out" || fail "no SDL2-based heading"
  grep -q '^SDL      1\.2\.[0-9]*, SDL2-based' <<<"$out" || fail "the SDL2-based run did not run on it"
fi
grep -q '^SDL      1\.2\.[0-9]*, classic' <<<"$out" || fail "the classic run did not run on it"

closing=$(grep -cE '^[0-8] of 8 pairs identical; ' <<<"$out" || true)
ends=$(grep -cE '^=== exit status [01] ===$' <<<"$out" || true)
[ "$closing" -eq "$expected" ] && [ "$ends" -eq "$expected" ] ||
  fail "$closing reports and $ends exit lines for $expected implementations"$'\n'"$out"
echo "compare ok: $expected implementations"
