#!/usr/bin/env bash
# make compare's script on this machine: each run measured once and kept as
# its --json run, on the platform, implementation and vector paths its name
# says; the matrix kept as text and JSON, its figures those of the runs
# compared, its text the rows of its JSON; the vector paths turned off where
# SDL asks for them, and said so; files of a platform not reached this time
# removed (and those that earlier versions kept), and nobody else's; a
# platform whose emulator is not on PATH skipped in one line, and the rest
# compared; a run that fails leaves the previous DIR whole; jq missing said
# as it is missing; a run that loads another implementation than its name
# says is an error; with --samples and --pictures, each output in a file of
# its own.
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

# The script's runs, each sweep of one small blit family: the families'
# comparison is the program's, tested with it. The shim beside it, as
# beside the program.
measured=$report
report=$tmp/host/blendgrid-report
mkdir "$tmp/host"
cat >"$report" <<WRAPPER
#!/bin/sh
case " \$* " in
  *" --sweep "*) exec "$measured" "\$@" --family=plain --source=RGB565 ;;
esac
exec "$measured" "\$@"
WRAPPER
chmod +x "$report"
if [ -e "$(dirname "$measured")/blendgrid-simd-off.so" ]; then
  ln -s "$(cd "$(dirname "$measured")" && pwd)/blendgrid-simd-off.so" "$tmp/host/"
fi

dir=$tmp/out
mkdir "$dir"
# What an earlier run left of a platform not reached this time, in this
# version's names and in those of earlier ones (the twin report as "twins",
# and each comparison kept), all of which go.
echo stale >"$dir/twin-pairs-s390x-classic.json.gz"
echo stale >"$dir/twin-pairs-$host-classic.json.gz"
echo stale >"$dir/sweep-s390x-classic-vs-$host-classic.json"
echo stale >"$dir/sweep-s390x-classic-vs-$host-classic.html"
echo stale >"$dir/index.html"
echo stale >"$dir/twins-s390x-classic.json.gz"
echo stale >"$dir/twins-$host-classic-vs-$host-classic.txt"
echo stale >"$dir/matrix.txt"
echo stale >"$dir/matrix.json"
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
# Each run says that it starts and that it ended, with its time.
for run in "$host-classic"; do
  grep -qx "$run: measuring" <<<"$out" || fail "no line says that $run starts:"$'\n'"$out"
  grep -qx "$run: measured in [0-9]* s" <<<"$out" || fail "no line says that $run ended, and when:"$'\n'"$out"
done
skipped=$(grep "^$other skipped: " <<<"$out" || true)
[ "$(grep -c . <<<"$skipped")" -eq 1 ] &&
  grep -qF "its programs run under $emulator, which is not on PATH ($tmp/no-emulator)" <<<"$skipped" ||
  fail "$other was not skipped in one line that names $emulator and PATH:"$'\n'"$out"
[ ! -e "$tmp/no-sysroots" ] || fail "a sysroot was made for $other, which was skipped"
[ -z "$(find "$tmp" -maxdepth 1 -name 'out.new.*')" ] || fail "compare.sh left $(find "$tmp" -maxdepth 1 -name 'out.new.*')"
shown=$(sed -n '/^=== the platforms compared, case by case ===$/,$p' <<<"$out")
[[ "$shown" == "$(cat "$dir/matrix.txt")"* ]] || fail "$dir/matrix.txt is not the matrix shown"$'\n'"$out"
grep -qF "In $dir/: " <<<"$shown" || fail "the matrix does not say where its files are"$'\n'"$shown"
matrix=$dir/matrix.json
jq -e . "$matrix" >/dev/null || fail "$matrix is not JSON"
# Both are the program's own, of the runs kept: DIR's matrix.json and
# notes.txt are no runs, and are passed over.
for format in txt json; do
  args=(--matrix "$dir")
  [ "$format" = txt ] || args+=(--json)
  status=0
  "$report" "${args[@]}" >"$tmp/again.$format" || status=$?
  [ "$status" -le 1 ] && cmp -s "$tmp/again.$format" "$dir/matrix.$format" ||
    fail "$dir/matrix.$format is not what blendgrid-report ${args[*]} makes of the runs kept (exit status $status)"
done
jq -e --arg host "$host" '.this_machine == $host and ([.platforms[].platform] == [$host])
                          and .platforms[0].ran == "natively" and .emulation == null' "$matrix" >/dev/null ||
  fail "the matrix is not of $host alone, natively:"$'\n'"$(jq -c '.platforms[] | del(.comparisons)' "$matrix")"
grep -qx "$host, natively" "$dir/matrix.txt" || fail "no heading for $host"$'\n'"$shown"

# Each run kept is the report of its kind on the platform, implementation
# and vector paths its name says.
implementations=(classic)
[ "$expected" -gt 1 ] && implementations+=(sdl2-based)
files=(matrix.txt matrix.json notes.txt index.html)
for implementation in "${implementations[@]}"; do
  for name in "$implementation" "$implementation-simd-off"; do
    for kind in twin-pairs sweep; do
      run=$dir/$kind-$host-$name.json.gz
      if [ ! -e "$run" ]; then
        # A run with SIMD off sweeps only where SDL asked for a vector unit.
        [ "$kind" = sweep ] && [[ "$name" == *-simd-off ]] && continue
        fail "no $run"
      fi
      files+=("${run##*/}")
      want=classic
      [ "$implementation" = sdl2-based ] && want=SDL2-based
      off=false
      [[ "$name" == *-simd-off ]] && off=true
      gzip -dc "$run" | jq -e --arg want "$want" --arg kind "${kind/-/ }" --arg host "$host" --argjson off "$off" '
        .sdl.implementation == $want and .report == $kind and .run.platform == $host
        and .run.ran == "natively" and .run.vector_paths.turned_off == $off
        and (if $off then true else .run.vector_paths.asked == [] end)' >/dev/null ||
        fail "$run is not the ${kind/-/ } on the $want SDL 1.2 of $host, natively, with vector_paths.turned_off $off"
    done
  done
done

# The comparisons: the SDL2-based run against the classic one, and each run
# with SIMD off that swept (SDL asked for a vector unit) against its own run.
expected_comparisons=$((expected - 1))
[ ! -e "$dir/sweep-$host-classic-simd-off.json.gz" ] || expected_comparisons=$((expected_comparisons + 1))
[ "$(jq '[.platforms[].comparisons[]] | length' "$matrix")" -eq "$expected_comparisons" ] ||
  fail "not $expected_comparisons comparisons:"$'\n'"$(jq -c '.platforms[].comparisons[] | [.this, .stored]' "$matrix")"
if [ -e "$dir/sweep-$host-classic-simd-off.json.gz" ]; then
  jq -e --arg host "$host" 'any(.platforms[].comparisons[];
          .this == {platform: $host, implementation: "classic", vector_paths_off: true}
          and .stored == {platform: $host, implementation: "classic", vector_paths_off: false})' "$matrix" >/dev/null ||
    fail "no SIMD-off comparison"$'\n'"$shown"
fi
# file PLATFORM IMPLEMENTATION OFF KIND: the run of the matrix's names.
file() {
  local name=$2
  [ "$2" = SDL2-based ] && name=sdl2-based
  [ "$3" = false ] || name+=-simd-off
  echo "$dir/$4-$1-$name.json.gz"
}
# page PLATFORM IMPLEMENTATION OFF PLATFORM IMPLEMENTATION OFF KIND: the
# comparison's page beside the matrix's.
page() {
  local this stored
  this=$(basename "$(file "$1" "$2" "$3" "$7")" .json.gz)
  stored=$(basename "$(file "$4" "$5" "$6" "$7")" .json.gz)
  echo "$dir/$this-vs-${stored#"$7"-}.html"
}
# Each comparison's figures are those that blendgrid-report --run --against
# finds of the two runs, and add up to the cases of the runs compared; each
# is a row of the text, with the same figures.
rows=0
while IFS=$'\t' read -r this_platform this_implementation this_off stored_platform stored_implementation stored_off label; do
  rows=$((rows + 1))
  row=$(grep -F -- "$label  " "$dir/matrix.txt" || true)
  [ "$(grep -c . <<<"$row")" -eq 1 ] || fail "no one row \"$label\" in the text"$'\n'"$shown"
  for kind in twin-pairs sweep; do
    this_run=$(file "$this_platform" "$this_implementation" "$this_off" "$kind")
    stored_run=$(file "$stored_platform" "$stored_implementation" "$stored_off" "$kind")
    key=${kind/-/_}
    cell=$(jq -c --arg key "$key" \
             --argjson this "{\"platform\":\"$this_platform\",\"implementation\":\"$this_implementation\",\"vector_paths_off\":$this_off}" \
             --argjson stored "{\"platform\":\"$stored_platform\",\"implementation\":\"$stored_implementation\",\"vector_paths_off\":$stored_off}" \
             '.platforms[].comparisons[] | select(.this == $this and .stored == $stored) | .[$key]' "$matrix")
    if [ ! -e "$this_run" ]; then
      [ "$cell" = null ] || fail "$label: a $kind cell, and no $this_run"
      grep -qE -- "  -( |$)" <<<"$row" || fail "the row \"$row\" shows a $kind that was not compared"
      continue
    fi
    # Its page, which the matrix's page links.
    linked=$(page "$this_platform" "$this_implementation" "$this_off" "$stored_platform" "$stored_implementation" "$stored_off" "$kind")
    [ -s "$linked" ] && grep -qF "href=\"${linked##*/}\"" "$dir/index.html" ||
      fail "$label: no page $linked that index.html links"
    files+=("${linked##*/}")
    args=(--json --run "$this_run" --against "$stored_run")
    status=0
    "$report" "${args[@]}" >"$tmp/comparison.json" || status=$?
    [ "$status" -le 1 ] || fail "blendgrid-report ${args[*]} exited $status"
    # A sweep's cell counts its blit families' cases too.
    cases=$(gzip -dc "$stored_run" | jq '((.pairs // .cases) | length) + (.families.cases // 0)')
    families=$(jq -c '.families // {"cases": {}}' "$tmp/comparison.json")
    jq -e --argjson cell "$cell" --argjson cases "$cases" --argjson families "$families" \
          --arg kind "${kind/-/ }" '
      .comparison == $kind
      and $cell.cases == (.summary.cases | with_entries(.value += ($families.cases[.key] // 0)))
      and ($cell.cases | add) == $cases' "$tmp/comparison.json" >/dev/null ||
      fail "the $kind of \"$label\" is $cell, and not what --run --against finds of $cases cases: $(jq -c .summary.cases "$tmp/comparison.json")"
    # The text's figures: the cases equal, then those that differ, by kind.
    figures=$(jq -r '.cases as $c
      | ["\($c.equal) equal"]
        + [("cell", "stored", "read-back") | select($c[.] > 0) | "\($c[.]) \(.)"]
        + [$c["only in this run"] + $c["only in stored run"] | select(. > 0) | "\(.) only in one run"]
      | join(", ")' <<<"$cell")
    grep -qF -- "  $figures" <<<"$row" || fail "the row \"$row\" does not show the $kind's \"$figures\""
  done
done < <(jq -r '.platforms[].comparisons[]
                | def named: .implementation + (if .vector_paths_off then ", SIMD off" else "" end);
                  [.this.platform, .this.implementation, .this.vector_paths_off,
                   .stored.platform, .stored.implementation, .stored.vector_paths_off,
                   "  " + (.this | named) + " vs " + .stored.platform + " " + (.stored | named)]
                | @tsv' "$matrix")
[ "$rows" -eq "$expected_comparisons" ] || fail "$rows rows of the matrix's JSON checked, not $expected_comparisons"

# What turning the vector paths off did: the SDL2-based SDL has no switch;
# the classic one on x86 asks for MMX, and its blits do not change. Each
# verdict is in the text as the JSON words it.
if [ "$expected" -gt 1 ]; then
  jq -e --arg host "$host" 'any(.vector_paths[]; .implementation == "SDL2-based" and .platforms == [$host]
          and .asked == [] and (.verdict | startswith("asked none of them, so there is no switch")))' "$matrix" >/dev/null ||
    fail "no verdict on the SDL2-based SDL:"$'\n'"$(jq -c .vector_paths "$matrix")"
fi
if [ "$host" = amd64 ] || [ "$host" = i386 ]; then
  jq -e --arg host "$host" 'any(.vector_paths[]; .implementation == "classic" and .platforms == [$host]
          and (.asked | index("SDL_HasMMX")) and .runs == [{platform: $host, differing_with_them: null, differing_without_them: 0}]
          and (.verdict | test("^asked SDL_HasMMX.*; with them off nothing changes")))' "$matrix" >/dev/null ||
    fail "no verdict on the classic SDL's MMX:"$'\n'"$(jq -c .vector_paths "$matrix")"
fi
verdicts=$(sed -n '/^The vector paths turned off/,/^$/p' "$dir/matrix.txt" | tr '\n' ' ' | sed 's/  */ /g')
while IFS= read -r said; do
  [[ "$verdicts" == *"$said"* ]] || fail "the text does not say \"$said\""$'\n'"$shown"
done < <(jq -r '.vector_paths[] | "- \(.implementation) on \(.platforms | join(", ")): \(.verdict)"' "$matrix")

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
[ "$status" -eq 2 ] && grep -q "^compare.sh: $host-classic: the twin report exited 2: blendgrid-report: cannot open the screen" "$tmp/stderr" ||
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
names=(twin-pairs-classic.txt sweep-classic.txt)
[ "$expected" -gt 1 ] && names+=(twin-pairs-sdl2-based.txt sweep-sdl2-based.txt)
expect_files "$tmp/samples" "${names[@]}"
bash "$script" --pictures "$tmp/pictures" "$report" >/dev/null || fail "compare.sh --pictures exited $?"
names=(twin-pairs-classic.png sweep-classic.png)
[ "$expected" -gt 1 ] && names+=(twin-pairs-sdl2-based.png sweep-sdl2-based.png)
expect_files "$tmp/pictures" "${names[@]}"

# The guard: a report program that loads the classic SDL 1.2 whatever
# LD_LIBRARY_PATH says (as one with an RPATH would), and is right in all
# else. For the SDL2-based run that is an error, said in one line that names
# the run and what was loaded, and nothing is shown under the SDL2-based
# name.
if [ "$expected" -gt 1 ]; then
  fake=$tmp/blendgrid-report
  cat >"$fake" <<EOF
#!/bin/sh
echo '{"sdl": {"implementation": "classic", "library": "/lib/libSDL-1.2.so.0"},
       "run": {"platform": "$host", "ran": "natively", "vector_paths": {"turned_off": false, "asked": []}}}'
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

# A report built for another platform than the one it is given for says so
# in its JSON, and is refused: its runs would stand in the matrix under
# another platform's name.
liar=$tmp/liar/blendgrid-report
mkdir "$tmp/liar"
cat >"$liar" <<'EOF'
#!/bin/sh
echo '{"sdl": {"implementation": "classic"}, "run": {"platform": "vax", "vector_paths": {"turned_off": false}}}'
EOF
chmod +x "$liar"
status=0
bash "$script" --out "$tmp/liar-out" "$liar" >/dev/null 2>"$tmp/stderr" || status=$?
[ "$status" -eq 2 ] && grep -q "^compare.sh: $host-classic: the twin report meant for $host says it ran on vax$" "$tmp/stderr" ||
  fail "compare.sh on a report of another platform exited $status: $(cat "$tmp/stderr")"
echo "compare ok: $expected implementations"
