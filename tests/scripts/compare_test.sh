#!/usr/bin/env bash
# make compare's script: a labelled twin report and sweep for each SDL 1.2
# implementation installed, each run to its end on the implementation its
# heading names, a matrix of them at the end whatever the options, and
# differences are not a failure; a run that loads another implementation than
# its platform's is an error; with --samples and --pictures, each output in a
# file of its own.
#
#   compare_test.sh COMPARE.SH BLENDGRID-REPORT IMPLEMENTATIONS
set -euo pipefail
script=$1
report=$2
expected=$3

fail() { echo "FAIL: $*" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# With --json every run shown is the report's JSON, so what each one ran on is
# read off that, not off the report's text; and the matrix must still come.
status=0
out=$(bash "$script" "$report" --json) || status=$?
[ "$status" -eq 0 ] || fail "compare.sh --json exited $status"$'\n'"$out"

headings=$(grep '^=== .*SDL 1.2 (.*): the \(report\|sweep\) ===$' <<<"$out" || true)
[ "$(grep -c . <<<"$headings")" -eq $((2 * expected)) ] || fail "headings, expected $((2 * expected)):"$'\n'"$out"
ends=$(grep -cE '^=== exit status [01] ===$' <<<"$out" || true)
[ "$ends" -eq $((2 * expected)) ] || fail "$ends exit lines for $expected implementations"$'\n'"$out"
grep -q '^=== [^:]*: classic SDL 1.2 (libsdl1.2debian): the sweep ===$' <<<"$headings" || fail "no classic sweep"
if [ "$expected" -gt 1 ]; then
  grep -q '^=== [^:]*: SDL2-based SDL 1.2 (libsdl1.2-compat, .*): the sweep ===$' <<<"$headings" ||
    fail "no SDL2-based sweep"
fi

# The matrix: a row per implementation, the first one the reference for the
# images.
matrix=$(sed -n '/^=== the platforms side by side ===$/,$p' <<<"$out")
rows=$(grep -cE '^[^ ].*  [0-8] of 8 identical  ' <<<"$matrix" || true)
[ "$rows" -eq "$expected" ] || fail "$rows matrix rows for $expected implementations"$'\n'"$out"
grep -qE '^[^ ]*, classic +[0-8] of 8 identical  .*\(row 1\)$' <<<"$matrix" || fail "no classic row"$'\n'"$matrix"

# Each run under its heading: the report of that kind, on the implementation
# the heading names, and a twin report's pairs are those in its matrix row.
while IFS= read -r heading; do
  implementation=classic
  [[ "$heading" == *SDL2-based* ]] && implementation=SDL2-based
  kind=${heading##*: the }
  kind=${kind% ===}
  run=$(awk -v heading="$heading" '$0 == heading { on = 1; next } on && /^=== exit status/ { exit } on' <<<"$out")
  jq -e --arg implementation "$implementation" --arg kind "$kind" \
    '.sdl.implementation == $implementation and has(if $kind == "sweep" then "cases" else "pairs" end)' \
    <<<"$run" >/dev/null || fail "not the $kind on the $implementation SDL 1.2: $heading"$'\n'"$run"
  if [ "$kind" = report ]; then
    pairs=$(jq -r '"\(.summary.identical_pairs) of \(.summary.pairs) identical"' <<<"$run")
    grep -qE "^[^ ]*, $implementation +$pairs  " <<<"$matrix" ||
      fail "the $implementation row does not have its $pairs"$'\n'"$matrix"
  fi
done <<<"$headings"

# expect_files DIR NAME...: DIR holds exactly these files, none of them empty.
expect_files() {
  local dir=$1 name
  shift
  [ "$(ls "$dir" | sort)" = "$(printf '%s\n' "$@" | sort)" ] || fail "$dir holds: $(ls "$dir")"
  for name in "$@"; do
    [ -s "$dir/$name" ] || fail "$dir/$name is empty"
  done
}

# compare.sh checks the implementation of each sample and picture run from
# its JSON (the guard below shows that it does).
mkdir "$tmp/samples" "$tmp/pictures"
bash "$script" --samples "$tmp/samples" "$report" >/dev/null || fail "compare.sh --samples exited $?"
names=(report-classic.txt sweep-classic.txt)
[ "$expected" -gt 1 ] && names+=(report-sdl2-based.txt sweep-sdl2-based.txt)
expect_files "$tmp/samples" "${names[@]}"
bash "$script" --pictures "$tmp/pictures" "$report" >/dev/null || fail "compare.sh --pictures exited $?"
names=(diff-classic.png sweep-classic.png)
[ "$expected" -gt 1 ] && names+=(diff-sdl2-based.png sweep-sdl2-based.png)
expect_files "$tmp/pictures" "${names[@]}"

# The guard: a report program that loads the classic SDL 1.2 whatever
# LD_LIBRARY_PATH says (as one with an RPATH would). On the SDL2-based
# platform that is an error, said in one line that names the platform and
# what was loaded, and nothing is shown under the SDL2-based name.
if [ "$expected" -gt 1 ]; then
  fake=$tmp/blendgrid-report
  cat >"$fake" <<'EOF'
#!/bin/sh
echo '{"sdl": {"implementation": "classic", "library": "/lib/libSDL-1.2.so.0"}}'
EOF
  chmod +x "$fake"
  mkdir "$tmp/fake"
  for mode in shown --samples --pictures; do
    args=("$fake")
    [ "$mode" = shown ] || args=("$mode" "$tmp/fake" "$fake")
    status=0
    out=$(bash "$script" "${args[@]}" 2>"$tmp/stderr") || status=$?
    err=$(cat "$tmp/stderr")
    [ "$status" -eq 2 ] || fail "compare.sh $mode on the classic SDL only exited $status"$'\n'"$out"
    if [ "$(grep -c . <<<"$err")" -ne 1 ] || ! grep -q 'SDL2-based SDL 1\.2 (libsdl1\.2-compat.*classic' <<<"$err" ||
      ! grep -qF /lib/libSDL-1.2.so.0 <<<"$err"; then
      fail "compare.sh $mode said:"$'\n'"$err"
    fi
    ! grep -q SDL2-based <<<"$out" || fail "compare.sh $mode showed an SDL2-based run:"$'\n'"$out"
  done
fi
echo "compare ok: $expected implementations"
