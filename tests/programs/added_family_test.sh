#!/usr/bin/env bash
# A blit family is added by its enumerator and its row of flags alone: a
# copy of the sources with one family more, a colour key on a source with
# per-pixel alpha (which SDL's table ignores), builds, and its
# blendgrid-report measures the family, writes its cases and reads them
# back, compares them, lists the family in --help and reproduces a case.
#
#   added_family_test.sh SOURCE_DIR [CXX]
#
# The sources are copied as git lists them (or whole but for build trees,
# outside a work tree). Only blendgrid-report is built, in a Release tree
# without tests, with CXX where it is given, in as many jobs as there are
# cores (or CMAKE_BUILD_PARALLEL_LEVEL).
set -euo pipefail
source_dir=$(realpath "$1")
compiler=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

copy=$work/sources
mkdir -p "$copy"
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # What a checkout holds as it is now, but a file deleted and not yet committed.
  (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    xargs -0 cp --parents -t "$copy")
else
  tar -C "$source_dir" --exclude='./build*' -cf - . | tar -C "$copy" -xf -
fi

# The family, inserted as a developer adds one: its enumerator last in the
# enumeration, and its row last in the table.
name=per-pixel-key
enumerator=PerPixelKey
row="{BlitFamily::$enumerator, \"$name\", true, false, true, false, BlitFamily::$enumerator},"
header=src/measure/blit_families.h
sums() { (cd "$copy" && find . -type f -print0 | xargs -0 sha1sum); }
sums >"$work/before"
sed -i -e "/^enum class BlitFamily {\$/,/^};\$/ s/^};\$/  $enumerator,\n};/" \
  -e "/^constexpr auto kBlitFamilies = tableOf<BlitFamilyRow>({\$/,/^});\$/ s/^});\$/    $row\n});/" \
  "$copy/$header"
grep -qx "  $enumerator," "$copy/$header" && grep -qxF "    $row" "$copy/$header" ||
  fail "the enumerator and the row did not go into $header"
sums >"$work/after"
touched=$(comm -13 <(sort "$work/before") <(sort "$work/after") | sed 's/^[0-9a-f]*  \.\///')
echo "the insertion touched: $touched"
[ "$touched" = "$header" ] || fail "adding a family touched more than $header: $touched"

cmake -S "$copy" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DBLENDGRID_TESTS=OFF \
  -DBLENDGRID_BENCHMARKS=OFF ${compiler:+-DCMAKE_CXX_COMPILER="$compiler"} >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; fail "the sources with $name do not configure"; }
cmake --build "$work/build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target blendgrid-report >"$work/build.log" 2>&1 ||
  { tail -n 40 "$work/build.log" >&2; fail "the sources with $name do not build"; }
report=$work/build/blendgrid-report
cd "$work"

# Listed where the families are.
"$report" --help >help.txt
grep -q -- "$name" help.txt || fail "--help does not list $name"

# Measured: a case at each alpha, of each colour, as made and converted
# for the screen, named by the family; the exit status says the sweep
# found differences (1) or none (0), never trouble.
status=0
"$report" --sweep --destination RGB565 --family "$name" --source ARGB --jobs 2 --json >run.json ||
  status=$?
[ "$status" -le 1 ] || fail "the sweep of $name exited $status"
cases=$(jq --arg f "$name" '[.family_cases[] | select(.family == $f) | .stored | length] | add' run.json)
[ "$cases" = 2048 ] || fail "the sweep holds $cases cases of $name, not 4 colours x 256 alphas x 2 conversions"
jq -e --arg f "$name" '(.families.families | index($f)) != null and
    ([.families.findings[] | select(.family == $f) | .cases] | add) == 2048' run.json >/dev/null ||
  fail "the families' summary does not hold $name's 2048 cases"

# Written and read back: the run is equal to itself.
"$report" --run run.json --against run.json >same.txt ||
  fail "the run of $name read back is not equal to itself: $(tail -n 3 same.txt)"

# Compared: one case's stored pixels changed is that case's difference.
case_of() {
  jq -r --arg f "$name" ".family_cases[] | select(.family == \$f and .conversion == \"as made\" and
    .colour == [255, 0, 0]) | $1" run.json
}
stored=$(case_of '.stored[128]')
[ -n "$stored" ] || fail "no stored checksum of $name, red, alpha 128"
awk -v f="\"family\":\"$name\"" -v now="\"$(printf '%08x' $((0x$stored ^ 1)))\"" '
  index($0, f) && index($0, "\"conversion\":\"as made\"") && index($0, "\"colour\":[255,0,0]") {
    from = index($0, "\"stored\":[") + length("\"stored\":[")
    rest = substr($0, from)
    n = split(substr(rest, 1, index(rest, "]") - 1), values, ",")
    values[129] = now  # alpha 128
    list = values[1]
    for (i = 2; i <= n; i++) list = list "," values[i]
    $0 = substr($0, 1, from - 1) list substr(rest, index(rest, "]"))
  }
  { print }' run.json >edited.json
status=0
"$report" --run edited.json --against run.json --json >differs.json || status=$?
[ "$status" = 1 ] || fail "a case of $name changed compares with exit status $status, not 1"
jq -e --arg f "$name" '.families.cases.equal == 2047 and .families.cases.stored == 1 and
    ([.family_differences[] | [.family, .source, .colour, .alpha, .kind]] ==
     [[$f, "ARGB", [255, 0, 0], 128, "stored"]])' differs.json >/dev/null ||
  fail "the comparison does not name the case of $name changed alone: $(jq -c .families differs.json)"

# Reproduced: the program of a case builds, runs, prints the run's
# checksums, and exits as the run found the case.
expected=$(case_of 'if ([.findings[].alpha] | index(128)) == null then 0 else 1 end')
status=0
"$report" --reproduce "RGB565,$name,ARGB,red,128" >repro.c || status=$?
[ "$status" = "$expected" ] || fail "--reproduce of $name exited $status, not $expected"
grep -q "SDL_SetColorKey(s, SDL_SRCCOLORKEY" repro.c && grep -q "SDL_SetColorKey(SDL_SRCCOLORKEY" repro.c ||
  fail "the reproducer of $name sets or tells no key"
# shellcheck disable=SC2046 # sdl-config's words
cc -std=c99 -Wall -Wextra -Werror repro.c $(sdl-config --cflags --libs) -lSDL_gfx -o repro ||
  fail "the reproducer of $name does not build"
status=0
./repro >repro.txt || status=$?
[ "$status" = "$expected" ] || fail "the reproducer of $name exited $status, not $expected"
source=$(case_of '.source_checksums[128]')
grep -q "^case: RGB565 screen, $name, ARGB, red, alpha 128\$" repro.txt &&
  grep -q "source $source, stored $stored\$" repro.txt ||
  fail "the reproducer of $name printed otherwise than the run: $(cat repro.txt)"
echo "a family added by its row alone: measured, read back, compared, listed and reproduced"
