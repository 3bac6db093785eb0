#!/usr/bin/env bash
# make compare's script: a labelled twin report and sweep for each SDL 1.2
# implementation installed, each run to its end, a matrix of them at the end,
# and differences are not a failure; with --samples and --pictures, each
# output in a file of its own.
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

headings=$(grep -c '^=== .*SDL 1.2 (.*): the \(report\|sweep\) ===$' <<<"$out" || true)
[ "$headings" -eq $((2 * expected)) ] || fail "$headings headings, expected $((2 * expected))"$'\n'"$out"
grep -q '^=== [^:]*: classic SDL 1.2 (libsdl1.2debian): the sweep ===$' <<<"$out" || fail "no classic sweep"
if [ "$expected" -gt 1 ]; then
  grep -q '^=== [^:]*: SDL2-based SDL 1.2 (libsdl1.2-compat, .*): the sweep ===$' <<<"$out" ||
    fail "no SDL2-based sweep"
  [ "$(grep -c '^SDL      1\.2\.[0-9]*, SDL2-based' <<<"$out")" -eq 2 ] ||
    fail "the SDL2-based runs did not run on it"
fi
[ "$(grep -c '^SDL      1\.2\.[0-9]*, classic' <<<"$out")" -eq 2 ] || fail "the classic runs did not run on it"

reports=$(grep -cE '^[0-8] of 8 pairs identical; ' <<<"$out" || true)
sweeps=$(grep -cE '^Largest deviation from ideal: [0-9]+$' <<<"$out" || true)
ends=$(grep -cE '^=== exit status [01] ===$' <<<"$out" || true)
[ "$reports" -eq "$expected" ] && [ "$sweeps" -eq "$expected" ] && [ "$ends" -eq $((2 * expected)) ] ||
  fail "$reports reports, $sweeps sweeps and $ends exit lines for $expected implementations"$'\n'"$out"

# The matrix: a row per implementation, read off its reports, the first one
# the reference for the images.
matrix=$(sed -n '/^=== the platforms side by side ===$/,$p' <<<"$out")
rows=$(grep -cE '^[^ ].*  [0-8] of 8 identical  ' <<<"$matrix" || true)
[ "$rows" -eq "$expected" ] || fail "$rows matrix rows for $expected implementations"$'\n'"$out"
grep -qE '^[^ ]*, classic +[0-8] of 8 identical  .*\(row 1\)$' <<<"$matrix" || fail "no classic row"$'\n'"$matrix"

# expect_files DIR NAME...: DIR holds exactly these files.
expect_files() {
  local dir=$1
  shift
  [ "$(ls "$dir" | sort)" = "$(printf '%s\n' "$@" | sort)" ] || fail "$dir holds: $(ls "$dir")"
}

dir=$(mktemp -d)
pictures=$(mktemp -d)
trap 'rm -rf "$dir" "$pictures"' EXIT
bash "$script" --samples "$dir" "$report" >/dev/null || fail "compare.sh --samples exited $?"
names=(report-classic.txt sweep-classic.txt)
[ "$expected" -gt 1 ] && names+=(report-sdl2-based.txt sweep-sdl2-based.txt)
expect_files "$dir" "${names[@]}"
for name in "${names[@]}"; do
  grep -q "^SDL      1\.2\.[0-9]*, $([[ $name == *classic* ]] && echo classic || echo SDL2-based)" \
    "$dir/$name" || fail "$name is not a report of its implementation"
done
bash "$script" --pictures "$pictures" "$report" >/dev/null || fail "compare.sh --pictures exited $?"
names=(diff-classic.png sweep-classic.png)
[ "$expected" -gt 1 ] && names+=(diff-sdl2-based.png sweep-sdl2-based.png)
expect_files "$pictures" "${names[@]}"
echo "compare ok: $expected implementations"
