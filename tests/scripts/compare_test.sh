#!/usr/bin/env bash
# make compare's script: a labelled twin report and sweep for each SDL 1.2
# implementation installed, each run to its end on the implementation its
# heading names; at the end, whatever the options, a matrix of the platforms
# compared with --against, kept with the comparisons and runs behind it in
# the --out directory; differences are not a failure; a run that loads
# another implementation than its platform's is an error; with --samples and
# --pictures, each output in a file of its own.
#
#   compare_test.sh COMPARE.SH BLENDGRID-REPORT IMPLEMENTATIONS
set -euo pipefail
script=$1
report=$2
expected=$3

fail() { echo "FAIL: $*" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
machine=$(uname -m)

# This machine's platforms only, whatever the environment says of s390x.
# A comparison left from an earlier run must go; a file of someone else's
# must stay.
dir=$tmp/out
mkdir "$dir"
echo stale >"$dir/s390x-classic-vs-$machine-classic.sweep.txt"
echo mine >"$dir/notes.txt"
status=0
out=$(env -u BLENDGRID_S390X_REPORT bash "$script" --out "$dir" "$report" --json) || status=$?
[ "$status" -eq 0 ] || fail "compare.sh --json exited $status"$'\n'"$out"

# With --json every run shown is the report's JSON, so what each one ran on is
# read off that, not off the report's text.
headings=$(grep '^=== .*SDL 1.2 (.*): the \(report\|sweep\) ===$' <<<"$out" || true)
[ "$(grep -c . <<<"$headings")" -eq $((2 * expected)) ] || fail "headings, expected $((2 * expected)):"$'\n'"$out"
ends=$(grep -cE '^=== exit status [01] ===$' <<<"$out" || true)
[ "$ends" -eq $((2 * expected)) ] || fail "$ends exit lines for $expected implementations"$'\n'"$out"
grep -q '^=== [^:]*: classic SDL 1.2 (libsdl1.2debian): the sweep ===$' <<<"$headings" || fail "no classic sweep"
if [ "$expected" -gt 1 ]; then
  grep -q '^=== [^:]*: SDL2-based SDL 1.2 (libsdl1.2-compat, .*): the sweep ===$' <<<"$headings" ||
    fail "no SDL2-based sweep"
fi

# Each run under its heading: the report of that kind, on the implementation
# the heading names, and the same as the stored run kept for the comparisons.
while IFS= read -r heading; do
  implementation=classic
  [[ "$heading" == *SDL2-based* ]] && implementation=SDL2-based
  kind=${heading##*: the }
  kind=${kind% ===}
  run=$(awk -v heading="$heading" '$0 == heading { on = 1; next } on && /^=== exit status/ { exit } on' <<<"$out")
  jq -e --arg implementation "$implementation" --arg kind "$kind" \
    '.sdl.implementation == $implementation and has(if $kind == "sweep" then "cases" else "pairs" end)' \
    <<<"$run" >/dev/null || fail "not the $kind on the $implementation SDL 1.2: $heading"$'\n'"$run"
  stored=$dir/$machine-${implementation,,}.${kind/report/twin-pairs}.json.gz
  [ "$(gzip -dc "$stored")" = "$run" ] || fail "$stored is not the run shown under: $heading"
done <<<"$headings"

# The matrix: one row per comparison, here SDL2-based against classic when
# both are installed. Each cell's figures are those of the comparison's JSON
# (cases only in one run or the other counted together), and add up to the
# cases of the runs compared.
matrix=$(sed -n '/^=== the platforms compared, case by case ===$/,$p' <<<"$out")
[[ "$matrix" == "$(cat "$dir/matrix.txt")"* ]] || fail "$dir/matrix.txt is not the matrix shown"$'\n'"$matrix"
grep -qF "In $dir/: " <<<"$matrix" || fail "the matrix does not say where its files are"$'\n'"$matrix"
rows=$(grep -E '^[^ ]+ (classic|SDL2-based) vs [^ ]+ (classic|SDL2-based)  ' <<<"$matrix" || true)
[ "$(grep -c . <<<"$rows")" -eq $((expected - 1)) ] || fail "matrix rows for $expected implementations"$'\n'"$matrix"
files=(matrix.txt notes.txt "$machine-classic".{twin-pairs,sweep}.json.gz)
if [ "$expected" -gt 1 ]; then
  row=$(grep "^$machine SDL2-based vs $machine classic  " <<<"$rows") || fail "no SDL2-based vs classic row"$'\n'"$matrix"
  stem=$machine-sdl2-based-vs-$machine-classic
  files+=("$machine-sdl2-based".{twin-pairs,sweep}.json.gz "$stem".{twin-pairs,sweep}.{txt,json})
  for column in 2 3; do
    kind=twin-pairs
    [ "$column" -eq 3 ] && kind=sweep
    figures=$(awk -F '  +' -v column="$column" '{ print $column }' <<<"$row")
    cases=$(gzip -dc "$dir/$machine-classic.$kind.json.gz" | jq '(.pairs // .cases) | length')
    jq -e --arg figures "$figures" --argjson cases "$cases" --arg kind "${kind/-/ }" '
      ($figures | split(", ") | map(capture("^(?<n>[0-9]+) (?<kind>.+)$") | {(.kind): (.n | tonumber)}) | add) as $row
      | .summary.cases as $c
      | .comparison == $kind and .this.sdl.implementation == "SDL2-based" and .stored.sdl.implementation == "classic"
        and ({equal: $c.equal, cell: $c.cell, stored: $c.stored, "read-back": $c["read-back"],
              "only in one run": ($c["only in this run"] + $c["only in stored run"])}
             | with_entries(select(.value > 0 or .key == "equal"))) == $row
        and ($row | add) == $cases' "$dir/$stem.$kind.json" >/dev/null ||
      fail "the $kind cell \"$figures\" is not $dir/$stem.$kind.json's $cases cases"
  done
fi

# expect_files DIR NAME...: DIR holds exactly these files, none of them empty.
expect_files() {
  local dir=$1 name
  shift
  [ "$(find "$dir" -mindepth 1 -printf '%f\n' | sort)" = "$(printf '%s\n' "$@" | sort)" ] ||
    fail "$dir holds: $(find "$dir" -mindepth 1 -printf '%f ')"
  for name in "$@"; do
    [ -s "$dir/$name" ] || fail "$dir/$name is empty"
  done
}
expect_files "$dir" "${files[@]}"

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
    out=$(env -u BLENDGRID_S390X_REPORT bash "$script" "${args[@]}" 2>"$tmp/stderr") || status=$?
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
