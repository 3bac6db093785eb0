#!/usr/bin/env bash
# What a stored run from anywhere, or an option, can make blendgrid-report
# do: strings that hold a NUL or a terminal's control sequences are printed
# whole and escaped on one line; what JSON allows and the reader has no use
# for (a byte order mark, numbers too large for a machine) is taken; memory
# stays within a bound, and when it runs out the one line says so; options
# given twice add up, and a refused value is echoed short; a comparison's
# text fits 80 columns; a run that fails as it writes --reproduce-dir's
# programs, or after, leaves no directory and nothing in one that is there,
# and so does one whose comparison's JSON fails to be written part way;
# the matrix's page may not take the name of a comparison's. Each row gives
# the exit status, standard error, what standard output holds, and that no
# file is left behind.
#
#   outside_input_test.sh BLENDGRID-REPORT SANITIZED
# (SANITIZED: 1 in a sanitizer build, whose shadow memory no address space
# limit allows, so the rows of memory are left out)
set -euo pipefail
report=$1
sanitized=$2
baselines=$(cd "$(dirname "$0")/../../baselines" && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/runs"
cd "$scratch/runs"

passed=0
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=$((failed + 1))
}

# The stored runs: this machine's twin report, and the same with one field
# changed by jq.
"$report" --json >twin.json || [[ $? -eq 1 ]]
"$report" --sweep --destination=RGB565 --family=plain --json >sweep.json || [[ $? -eq 1 ]]
with() { jq "$1" twin.json >"$2"; }
with '.sdl.architecture = "x86\u0000_64"' nul.json
# Pair 3's ABGR composite otherwise: --reproduce-dir writes pair-3.c, of 6 KB.
with '.pairs[2].checksums.abgr.stored = "00000000"' altered.json
with '.sdl.architecture = "\u001b[2J\u001b[31mred" | .sdl.linked_version = "1.2\n\nEvery case is equal in both runs.\n" | .sdl.sdl2_version = "2\u202e\u0085\\"' control.json
printf '\xef\xbb\xbf' | cat - twin.json >byte-order-mark.json
jq -c '. + {"unread": [1e999, 123456789012345678901234567890, -2.5E-999]}' twin.json >large-numbers.json
# jq cannot write 1e999 as such: put the literal text back in.
sed -i 's/"unread":\[[^]]*\]/"unread":[1e999,123456789012345678901234567890,-2.5E-999]/' large-numbers.json
grep -q '1e999,123456789012345678901234567890' large-numbers.json

# row NAME STATUS ERROR OUTPUT -- COMMAND...: runs COMMAND, which must exit
# with STATUS, print ERROR on standard error (a pattern for one whole line,
# or empty for nothing), print on standard output what the function OUTPUT
# accepts (given the output's file), and leave no file in the directory
# that was not there before.
row() {
  local name=$1 want_status=$2 want_error=$3 check=$4 status=0 err before
  shift 5
  before=$(ls -A)
  "$@" >"$scratch/out.bin" 2>"$scratch/err.txt" || status=$?
  err=$(<"$scratch/err.txt")
  if [[ $status -ne $want_status ]]; then
    fail "$name: exit status $status, not $want_status; standard error: $err"
  elif [[ -z $want_error && -s $scratch/err.txt ]]; then
    fail "$name: said on standard error: $err"
  elif [[ -n $want_error && ($(wc -l <"$scratch/err.txt") -ne 1 || $err != $want_error) ]]; then
    fail "$name: standard error is not one line like '$want_error': $err"
  elif ! "$check" "$scratch/out.bin"; then
    fail "$name: standard output: $(head -c 2000 "$scratch/out.bin" | cat -v)"
  elif [[ $(ls -A) != "$before" ]]; then
    fail "$name: left files: $(comm -13 <(echo "$before") <(ls -A) | tr '\n' ' ')"
  else
    passed=$((passed + 1))
  fi
  rm -f "$scratch/out.bin" "$scratch/err.txt"
}

nothing() { [[ ! -s $1 ]]; }
# The whole comparison, to its last line, and no byte a terminal acts on.
whole_and_tame() {
  tail -n 1 "$1" | grep -q '^Every pair is equal in both runs\.$' &&
    ! LC_ALL=C grep -q '[[:cntrl:]]' <(tr -d '\n' <"$1")
}
shows_nul() { whole_and_tame "$1" && grep -qF 'x86\x00_64 little-endian' "$1"; }
# The forged line is shown escaped, inside the line of this run's SDL.
shows_controls() {
  whole_and_tame "$1" && grep -qF '\x1b[2J\x1b[31mred' "$1" &&
    grep -qF 'SDL 1.2\n\nEvery case is equal in both runs.\n, ' "$1" &&
    grep -qF '2\u202e\u0085\\' "$1" &&
    [[ $(grep -c 'Every case is equal' "$1") -eq 1 ]] && [[ $(grep -c '^Every' "$1") -eq 1 ]]
}
json_with_nul() { jq -e '.this.sdl.architecture == "x86\u0000_64"' "$1" >/dev/null; }
equal_pairs() { grep -q '^Every pair is equal in both runs\.$' "$1"; }
both_destinations() {
  jq -e '[.destinations[] | select(.status == "measured") | .name] == ["RGB565", "INDEX8"]' "$1" >/dev/null
}

row "a NUL in a stored string" 0 "" shows_nul -- "$report" --run nul.json --against twin.json
row "a NUL in the stored run that a twin report is compared with" 0 "" \
  whole_and_tame -- "$report" --against nul.json
row "control characters and a forged line" 0 "" shows_controls \
  -- "$report" --run control.json --against twin.json
row "a NUL in the JSON of a comparison" 0 "" json_with_nul \
  -- "$report" --run nul.json --against twin.json --json
row "a byte order mark" 0 "" equal_pairs -- "$report" --run byte-order-mark.json --against twin.json
row "numbers too large for a machine, unread" 0 "" equal_pairs \
  -- "$report" --run large-numbers.json --against twin.json
row "--destination twice" 1 "" both_destinations \
  -- "$report" --sweep --json --destination=RGB565 --destination=INDEX8 --family=plain
long=$(head -c 120000 /dev/zero | tr '\0' X)
row "an unknown destination of 120 KB" 2 \
  "blendgrid-report: unknown destination 'XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX...': the destinations are *" \
  nothing -- sh -c '"$1" --sweep --destination="$2" 2>&1 >/dev/null | head -1 >&2; exit 2' sh "$report" "$long"

# The runners of the rows that fail once --reproduce-dir's files are being
# written: over a file size limit of 4 KiB, into a full disk, or into a
# pipe whose reader has gone before the report is written. What the shell
# says of the signal that kills the program is not the program's.
under_4_kib() { { (ulimit -f 4 && exec env --default-signal=XFSZ "$@" 2>&3); } 3>&2 2>/dev/null; }
into_full_disk() { "$@" >/dev/full; }
into_gone_reader() {
  (
    trap '' PIPE
    while printf x 2>/dev/null; do :; done
    exec env --default-signal=PIPE "$@"
  ) | true
  return "${PIPESTATUS[0]}"
}
for directory in repro .; do
  reproduce=(--against altered.json --reproduce-dir "$directory")
  row "--reproduce-dir $directory over a file size limit" 153 "" nothing \
    -- under_4_kib "$report" "${reproduce[@]}"
  row "--reproduce-dir $directory and a full disk" 2 \
    "blendgrid-report: cannot write the report: No space left on device" nothing \
    -- into_full_disk "$report" "${reproduce[@]}"
  row "--reproduce-dir $directory and a pipe whose reader has gone" 141 "" nothing \
    -- into_gone_reader "$report" "${reproduce[@]}"
done

# A comparison's JSON is written as it is made, a part of a mebibyte at a
# time: the sweep against itself with every case's stored pixels otherwise
# is more than a part, so that the reader that goes after 100 bytes, or the
# full disk, fails a write in the midst of it. Nothing is put in place.
sed 's/"stored":"[0-9a-f]\{8\}"/"stored":"00000000"/' sweep.json >every-case-altered.json
compared=(--run sweep.json --against every-case-altered.json --json)
more_than_a_part() { (($(stat -c %s "$1") > 1 << 20)) && jq -e '.differences | length == 4096' "$1" >/dev/null; }
row "a comparison's JSON of more than a part" 1 "" more_than_a_part -- "$report" "${compared[@]}"
into_early_leaver() {
  (
    trap '' PIPE
    exec "$@"
  ) | head -c 100 >/dev/null
  return "${PIPESTATUS[0]}"
}
for runner in into_early_leaver into_full_disk; do
  reason=$([[ $runner == into_full_disk ]] && echo "No space left on device" || echo "Broken pipe")
  row "a comparison's JSON $runner, with --html and --reproduce-dir" 2 \
    "blendgrid-report: cannot write the report: $reason" nothing \
    -- "$runner" "$report" "${compared[@]}" --html page.html --reproduce-dir repro
done
rm every-case-altered.json

# The matrix's page named as one of its comparisons' pages, which the
# matrix writes beside it: the one would replace the other.
mkdir matrix
cp "$baselines"/twin-pairs-*-x86_64.json.gz matrix/
page=twin-pairs-amd64-sdl2-based-vs-amd64-classic.html
row "the matrix's page named as a comparison's" 2 \
  "blendgrid-report: --html $page names the file of a comparison's page, $page, that the matrix writes beside its own: give the matrix's page another name" \
  nothing -- "$report" --matrix matrix --html "$page"
rm -r matrix

# Every line of a comparison's text fits 80 columns: the two shipped runs
# of each kind, which differ in most cases, under short names.
narrow() { ! awk 'length($0) > 80 { found = 1 } END { exit !found }' "$1" && [[ -s $1 ]]; }
for kind in twin-pairs sweep; do
  cp "$baselines/$kind-classic-x86_64.json.gz" classic.json.gz
  cp "$baselines/$kind-sdl2-based-x86_64.json.gz" sdl2.json.gz
  row "the $kind compared, in 80 columns" 1 "" narrow \
    -- "$report" --run sdl2.json.gz --against classic.json.gz
  rm classic.json.gz sdl2.json.gz
done

if [[ $sanitized -eq 0 ]]; then
  # The largest stored run that is read, at the bound of 128 MiB: the
  # shipped full sweep, each of its cases padded with a list that nothing
  # reads, so that the most text is read in parts at the same time, each
  # part with an index of its own. It is read within the 1100 MiB of address
  # space that docs/stored-runs.md gives, beside the run that it is compared
  # with, read at the same time; with too little, the message says that
  # memory ran out and names the file.
  cap=$((128 << 20))
  zcat "$baselines/sweep-classic-x86_64.json.gz" >full.json
  cases=$(sed -n '/^  "cases": \[$/,/^  \],$/p' full.json | grep -c '^    {')
  # Each case gains "unread":[0,...,0], of 2n + 13 bytes.
  n=$((((cap - $(stat -c %s full.json)) / cases - 13) / 2))
  zeros=$(printf '0,%.0s' $(seq "$n"))0
  sed "/^  \"cases\": \[$/,/^  \],$/s/^    {/    {\"unread\":[$zeros],/" full.json >large.json
  rm full.json
  [[ $(stat -c %s large.json) -le $cap && $(stat -c %s large.json) -ge $((cap - 2 * cases)) ]]
  gzip -1 -k large.json
  sweep_compared() {
    head -n 1 "$1" | grep -q '^The sweep stored in large\.json\(\.gz\)\?, as this run, against ' &&
      grep -q '^[0-9]\+ cases in either run: ' "$1"
  }
  for file in large.json large.json.gz; do
    row "$file under --as=1100M" 1 "" sweep_compared \
      -- prlimit --as=$((1100 << 20)) "$report" --run "$file" --against sweep.json
    row "$file under --as=250M" 2 "blendgrid-report: $file: memory ran out while reading it" nothing \
      -- prlimit --as=$((250 << 20)) "$report" --run "$file" --against sweep.json
  done
  rm -f large.json large.json.gz
fi

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
