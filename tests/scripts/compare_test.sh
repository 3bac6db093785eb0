#!/usr/bin/env bash
# make compare's script on this machine: each run measured once and kept as
# its --json run, on the implementation its name says; each comparison kept
# as JSON and text under its KIND-PLATFORM-IMPL-vs-PLATFORM-IMPL name; a
# matrix whose figures are the comparisons'; the vector paths turned off
# where SDL asks for them, and said so; files of a platform not reached this
# time removed, and nobody else's; a platform whose emulator is not on PATH
# skipped in one line, and the rest compared; a run that fails leaves the
# previous DIR whole; jq missing said as it is missing; a run that loads
# another implementation than its name says is an error; with --samples and
# --pictures, each output in a file of its own.
#
#   compare_test.sh COMPARE.SH BLENDGRID-REPORT IMPLEMENTATIONS
# (blendgrid-simd-off.so must stand beside BLENDGRID-REPORT)
set -euo pipefail
script=$1
report=$2
expected=$3

fail() { echo "FAIL: $*" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
host=$(dpkg --print-architecture)
other=s390x
[ "$host" != s390x ] || other=arm64
emulator=$(bash "$(dirname "$script")/../platforms/platform.sh" -- "$other" runs)-static

# path_without DIR NAME...: DIR, made a PATH of links to every program on
# PATH except the NAMEs (patterns), as a machine without them has it.
path_without() {
  local dir=$1 entry
  shift
  local except=()
  for name in "$@"; do except+=(! -name "$name"); done
  mkdir "$dir"
  IFS=: read -ra entries <<<"$PATH"
  for entry in "${entries[@]}"; do
    # The first of a name on PATH wins, as there; ln says nothing of the rest.
    [ -d "$entry" ] && find "$entry" -maxdepth 1 "${except[@]}" \( -type f -o -type l \) -exec ln -s -t "$dir" {} + 2>/dev/null || true
  done
}
path_without "$tmp/no-emulator" "$emulator"
[ -x "$tmp/no-emulator/jq" ] && [ ! -e "$tmp/no-emulator/$emulator" ] || fail "no PATH without $emulator in $tmp/no-emulator"

dir=$tmp/out
mkdir "$dir"
echo stale >"$dir/sweep-s390x-classic-vs-$host-classic.json"
echo stale >"$dir/twins-s390x-classic.json.gz"
echo stale >"$dir/twins-$host-classic.json.gz"
echo stale >"$dir/matrix.txt"
echo mine >"$dir/notes.txt"
# Another platform, whose emulator is not on PATH: skipped in one line that
# says so, before its sysroot is looked for, and this machine compared.
mkdir "$tmp/$other"
printf '#!/bin/sh\nexit 0\n' >"$tmp/$other/blendgrid-report"
chmod +x "$tmp/$other/blendgrid-report"
status=0
out=$(PATH=$tmp/no-emulator BLENDGRID_SYSROOTS=$tmp/no-sysroots \
      bash "$script" --out "$dir" --platform "$other=$tmp/$other/blendgrid-report" "$report" 2>"$tmp/stderr") || status=$?
[ "$status" -eq 0 ] || fail "compare.sh exited $status: $(cat "$tmp/stderr")"$'\n'"$out"
[ ! -s "$tmp/stderr" ] || fail "compare.sh said on standard error: $(cat "$tmp/stderr")"
skipped=$(grep "^$other skipped: " <<<"$out" || true)
[ "$(grep -c . <<<"$skipped")" -eq 1 ] &&
  grep -qF "its programs run under $emulator, which is not on PATH ($tmp/no-emulator)" <<<"$skipped" ||
  fail "$other was not skipped in one line that names $emulator and PATH:"$'\n'"$out"
[ ! -e "$tmp/no-sysroots" ] || fail "a sysroot was made for $other, which was skipped"
[ -z "$(find "$tmp" -maxdepth 1 -name 'out.new.*')" ] || fail "compare.sh left $(find "$tmp" -maxdepth 1 -name 'out.new.*')"
matrix=$(sed -n '/^=== the platforms compared, case by case ===$/,$p' <<<"$out")
! grep -q "^$other, " <<<"$matrix" || fail "the matrix shows $other, which was skipped"$'\n'"$matrix"
[[ "$matrix" == "$(cat "$dir/matrix.txt")"* ]] || fail "$dir/matrix.txt is not the matrix shown"$'\n'"$out"
grep -qF "In $dir/: " <<<"$matrix" || fail "the matrix does not say where its files are"$'\n'"$matrix"
grep -qx "$host, natively" <<<"$matrix" || fail "no heading for $host"$'\n'"$matrix"

# Each run kept is the report of its kind on the implementation its name says.
implementations=(classic)
[ "$expected" -gt 1 ] && implementations+=(sdl2-based)
files=(matrix.txt notes.txt)
for implementation in "${implementations[@]}"; do
  for name in "$implementation" "$implementation-simd-off"; do
    for kind in twins sweep; do
      run=$dir/$kind-$host-$name.json.gz
      if [ ! -e "$run" ]; then
        # A run with SIMD off sweeps only where SDL asked for a vector unit.
        [ "$kind" = sweep ] && [[ "$name" == *-simd-off ]] && continue
        fail "no $run"
      fi
      files+=("${run##*/}")
      want=classic
      [ "$implementation" = sdl2-based ] && want=SDL2-based
      gzip -dc "$run" | jq -e --arg want "$want" --arg kind "$kind" \
        '.sdl.implementation == $want and has(if $kind == "sweep" then "cases" else "pairs" end)' >/dev/null ||
        fail "$run is not the $kind on the $want SDL 1.2"
    done
  done
done

# Each row's figures are those of its comparison's JSON, and add up to the
# cases of the runs compared.
rows=$(grep -E '^  (classic|SDL2-based)(, SIMD off)? vs [^ ]+ (classic|SDL2-based)  ' <<<"$matrix" || true)
expected_rows=$((expected - 1))
if [ -e "$dir/sweep-$host-classic-simd-off.json.gz" ]; then
  expected_rows=$((expected_rows + 1))
  grep -q "^  classic, SIMD off vs $host classic  " <<<"$rows" || fail "no SIMD-off row"$'\n'"$matrix"
fi
[ "$(grep -c . <<<"$rows")" -eq "$expected_rows" ] || fail "not $expected_rows rows"$'\n'"$matrix"
while IFS= read -r row; do
  [[ "$row" =~ ^\ \ ([^ ]+)(,\ SIMD\ off)?\ vs\ ([^ ]+)\ ([^ ]+)\ \  ]] || fail "row: $row"
  this=$host-${BASH_REMATCH[1],,}${BASH_REMATCH[2]:+-simd-off}
  stored=${BASH_REMATCH[3]}-${BASH_REMATCH[4],,}
  for column in 2 3; do
    kind=twins
    [ "$column" -eq 3 ] && kind=sweep
    stem=$kind-$this-vs-$stored
    files+=("$stem.json" "$stem.txt")
    figures=$(awk -F '  +' -v column="$column" '{ print $(column + 1) }' <<<"$row")
    cases=$(gzip -dc "$dir/$kind-$stored.json.gz" | jq '(.pairs // .cases) | length')
    jq -e --arg figures "$figures" --argjson cases "$cases" --arg kind "${kind/twins/twin pairs}" '
      ($figures | split(", ") | map(capture("^(?<n>[0-9]+) (?<kind>.+)$") | {(.kind): (.n | tonumber)}) | add) as $row
      | .summary.cases as $c
      | .comparison == $kind
        and ({equal: $c.equal, cell: $c.cell, stored: $c.stored, "read-back": $c["read-back"],
              "only in one run": ($c["only in this run"] + $c["only in stored run"])}
             | with_entries(select(.value > 0 or .key == "equal"))) == $row
        and ($row | add) == $cases' "$dir/$stem.json" >/dev/null ||
      fail "the $kind cell \"$figures\" of \"$row\" is not $dir/$stem.json's $cases cases"
    # The first sentence may wrap after a long path.
    head -2 "$dir/$stem.txt" | tr '\n' ' ' | grep -q "^The ${kind/twins/twin pairs} stored in " ||
      fail "$dir/$stem.txt is not the comparison's text"
  done
done <<<"$rows"

# What turning the vector paths off did: the SDL2-based SDL has no switch;
# the classic one on x86 asks for MMX, and its blits do not change.
verdicts=$(sed -n '/^The vector paths turned off/,/^$/p' <<<"$matrix")
if [ "$expected" -gt 1 ]; then
  grep -q "^- SDL2-based on $host: asked none of them, so there is no switch" <<<"$verdicts" ||
    fail "no verdict on the SDL2-based SDL"$'\n'"$matrix"
fi
if [ "$host" = amd64 ] || [ "$host" = i386 ]; then
  grep -q "^- classic on $host: asked SDL_HasMMX.*; with them off nothing" <<<"$verdicts" ||
    fail "no verdict on the classic SDL's MMX"$'\n'"$matrix"
fi

# expect_files DIR NAME...: DIR holds exactly these files, none of them empty.
expect_files() {
  local dir=$1 name
  shift
  [ "$(find "$dir" -mindepth 1 -printf '%f\n' | sort)" = "$(printf '%s\n' "$@" | sort -u)" ] ||
    fail "$dir holds: $(find "$dir" -mindepth 1 -printf '%f ')"$'\n'"expected: $*"
  for name in "$@"; do
    [ -s "$dir/$name" ] || fail "$dir/$name is empty"
  done
}
expect_files "$dir" "${files[@]}"

# A run that cannot complete leaves the previous DIR whole: the same files,
# the same bytes, and nothing beside it.
contents() { (cd "$1" && find . -type f -exec sha256sum {} + | sort); }
before=$(contents "$dir")
broken=$tmp/broken/blendgrid-report
mkdir "$tmp/broken"
printf '#!/bin/sh\necho "blendgrid-report: cannot open the screen" >&2\nexit 2\n' >"$broken"
chmod +x "$broken"
status=0
bash "$script" --out "$dir" "$broken" >"$tmp/broken.out" 2>"$tmp/stderr" || status=$?
[ "$status" -eq 2 ] && grep -q "^compare.sh: $host-classic: the twins exited 2: blendgrid-report: cannot open the screen" "$tmp/stderr" ||
  fail "compare.sh on a report that fails exited $status: $(cat "$tmp/stderr")"
[ "$(contents "$dir")" = "$before" ] || fail "a run that failed changed $dir:"$'\n'"$(diff <(echo "$before") <(contents "$dir"))"
[ -z "$(find "$tmp" -maxdepth 1 -name 'out.new.*')" ] || fail "a run that failed left $(find "$tmp" -maxdepth 1 -name 'out.new.*')"

# jq missing: said before any run, as it is: not on PATH, with the PATH
# searched, and whether its package is installed (dpkg-query tells).
path_without "$tmp/no-jq" jq
mkdir "$tmp/installed" "$tmp/not-installed"
printf '#!/bin/sh\ncase "$1" in -W) printf "install ok installed" ;; -L) echo /usr/bin/jq ;; esac\n' >"$tmp/installed/dpkg-query"
printf '#!/bin/sh\nexit 1\n' >"$tmp/not-installed/dpkg-query"
chmod +x "$tmp"/{installed,not-installed}/dpkg-query
for case in "installed|though its package is installed, as /usr/bin/jq" "not-installed|nor installed: apt-get install jq"; do
  IFS='|' read -r stubs said <<<"$case"
  for mode in --check --out; do
    args=(--check)
    [ "$mode" = --check ] || args=(--out "$tmp/jq" "$report")
    status=0
    PATH=$tmp/$stubs:$tmp/no-jq bash "$script" "${args[@]}" >"$tmp/stdout" 2>"$tmp/stderr" || status=$?
    [ "$status" -eq 2 ] && [ ! -s "$tmp/stdout" ] && [ "$(grep -c . "$tmp/stderr")" -eq 1 ] &&
      grep -qF "compare.sh: jq reads the reports and is not on PATH ($tmp/$stubs:$tmp/no-jq), $said" "$tmp/stderr" ||
      fail "compare.sh ${args[*]} without jq, $stubs, exited $status:"$'\n'"$(cat "$tmp/stdout" "$tmp/stderr")"
  done
done
[ ! -e "$tmp/jq" ] || fail "compare.sh without jq made $tmp/jq"
status=0
bash "$script" --check >"$tmp/stdout" 2>&1 || status=$?
[ "$status" -eq 0 ] && [ ! -s "$tmp/stdout" ] || fail "compare.sh --check exited $status: $(cat "$tmp/stdout")"

# A platform that the table does not know is refused before any run.
status=0
bash "$script" --platform vax=/bin/true "$report" >"$tmp/vax.out" 2>"$tmp/stderr" || status=$?
[ "$status" -eq 2 ] && grep -q "no platform 'vax'" "$tmp/stderr" && [ ! -s "$tmp/vax.out" ] ||
  fail "compare.sh --platform vax=... exited $status: $(cat "$tmp/stderr")"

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
# LD_LIBRARY_PATH says (as one with an RPATH would). For the SDL2-based run
# that is an error, said in one line that names the run and what was loaded,
# and nothing is shown under the SDL2-based name.
if [ "$expected" -gt 1 ]; then
  fake=$tmp/blendgrid-report
  cat >"$fake" <<'EOF'
#!/bin/sh
echo '{"sdl": {"implementation": "classic", "library": "/lib/libSDL-1.2.so.0"}}'
EOF
  chmod +x "$fake"
  mkdir "$tmp/fake"
  for mode in --out --samples --pictures; do
    status=0
    out=$(bash "$script" "$mode" "$tmp/fake" "$fake" 2>"$tmp/stderr") || status=$?
    err=$(cat "$tmp/stderr")
    [ "$status" -eq 2 ] || fail "compare.sh $mode on the classic SDL only exited $status"$'\n'"$out"
    if [ "$(grep -c . <<<"$err")" -ne 1 ] || ! grep -q "$host-sdl2-based: .* meant for the SDL2-based SDL 1.2 loaded the classic one" <<<"$err" ||
      ! grep -qF /lib/libSDL-1.2.so.0 <<<"$err"; then
      fail "compare.sh $mode said:"$'\n'"$err"
    fi
    ! grep -q SDL2-based <<<"$out" || fail "compare.sh $mode showed an SDL2-based run:"$'\n'"$out"
  done
fi
echo "compare ok: $expected implementations"
