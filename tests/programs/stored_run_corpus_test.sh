#!/usr/bin/env bash
# blendgrid-report --against, and --run, refuse every bad stored run the
# same way, before any work is done: exit status 2, nothing on standard
# output, and one line on standard error, under the program's name, that
# names the file and says what is wrong. The bad runs are the files of
# tests/stored-runs/bad, each a real run's JSON cut down and then spoilt in
# one way, and the files that cannot be kept in the tree, made here. A
# refused run leaves an existing --image file as it was.
#
#   stored_run_corpus_test.sh BLENDGRID-REPORT
set -euo pipefail
report=$1
corpus=$(cd "$(dirname "$0")/../stored-runs/bad" && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# file | the run it is given to (twin or sweep) | what the message must say |
# what is wrong with it
cases=(
  'empty.json|twin|is empty|no bytes at all'
  'not-json.json|twin|JSON|a line of text'
  'truncated.json|twin|JSON|a twin report cut off in a string'
  'truncated.json.gz|twin|gzip|a gzip file cut off'
  'not-gzip.json.gz|twin|gzip|the two bytes of gzip, then text'
  'gzip-then-more.json.gz|twin|gzip|a whole gzip stream, then more bytes'
  'other-kind.json|sweep|twin pairs|a twin report, where a sweep is wanted'
  'other-kind-sweep.json|twin|sweep|a sweep, where a twin report is wanted'
  'schema-0.json|twin|schema 0|"schema" is 0'
  'no-schema.json|twin|"schema"|no "schema"'
  'unknown-report.json|twin|report|"report" is neither "twin pairs" nor "sweep"'
  'missing-key.json|twin|"checksums"|pairs[3] has no "checksums"'
  'wrong-type.json|twin|pairs[2].alpha|an alpha that is a string'
  'pair-out-of-range.json|twin|pairs[1].pair|pair 9 of 8'
  'pair-of-another-colour.json|twin|pairs[6].colour|pair 7 in red, which is blue'
  'duplicate-pair.json|twin|pairs[5]|pair 5 twice'
  'bad-checksum.json|twin|pairs[0].checksums.abgr.stored|a CRC-32 with a "g"'
  'unknown-byte-order.json|twin|sdl.byte_order|"middle-endian"'
  'top-level-array.json|twin|JSON object|a twin report inside an array'
  'trailing-garbage.json|twin|JSON|a twin report, then "{}"'
  'garbage-after-last-field.json|twin|JSON|a twin report with " x" after the last value of "sdl"'
  'garbage-after-last-field-no-pairs.json|twin|JSON|the same, cut to "schema", "report" and "sdl"'
  'garbage-after-last-field-then-cut.json|sweep|JSON|a sweep cut after "sdl", with "%" after its last value'
  'bad-atom-in-unread-value.json|twin|pairs[0].identical: not JSON|"tru" for true, in a value that nothing reads'
  'alpha-out-of-range.json|sweep|cases[1].alpha|alpha 256'
  'duplicate-case.json|sweep|cases[2]|a case twice'
  'unknown-colour.json|sweep|cases[3].colour|a colour [1,2,3]'
  'unknown-order.json|sweep|cases[0].order|order "RGBX"'
  'bad-destination.json|sweep|cases[0].destination|destination "rgb565", in lower case'
  'destination-bits-0.json|sweep|destinations[0].bits_per_pixel: 32|the off-screen XBGR8888 of 0 bits'
  'destination-bits-1.json|sweep|destinations[0].bits_per_pixel: 32|of 1 bit'
  'destination-bits-3.json|sweep|destinations[0].bits_per_pixel: 32|of 3 bits'
  'destination-bits-7.json|sweep|destinations[0].bits_per_pixel: 32|of 7 bits'
  'destination-bits-12.json|sweep|destinations[0].bits_per_pixel: 32|of 12 bits'
  'destination-bits-33.json|sweep|destinations[0].bits_per_pixel: a whole number from 0 to 32|of 33 bits'
  'destination-bytes.json|sweep|destinations[0].bytes_per_pixel: 4|of 32 bits in 3 bytes'
  'destination-masks.json|sweep|destinations[0].masks: the masks of XBGR8888 or of XRGB8888|red 0x0000ffff, over green'
  'destination-palette.json|sweep|destinations[0].palette_colours: 0|of 32 bits, with 256 colours'
  'destination-name.json|sweep|destinations[0].name: "XBGR8888"|the XBGR8888 format named "XRGB8888"'
  'destination-refused-with-format.json|sweep|destinations[0].bits_per_pixel: null|refused, and its format given'
  'points-out-of-order.json|sweep|cases[1].points[0].backdrop|the black gap before the white stripe'
  'point-ideal-out-of-range.json|sweep|cases[1].points[0].ideal[2]: a whole number from 0 to 255|an ideal of 300 in blue, in schema 3'
  'point-without-ideal.json|sweep|cases[0].points[1]: has no "ideal"|a point without its ideal, in schema 3'
  'pair-ideal-not-rgb.json|twin|pairs[0].ideal[1].ideal: three channels|an ideal of four channels, in schema 3'
  'deep-nesting.json|twin|more than 64 deep|an unread value nested 10,000 arrays deep'
  'deep-nesting-sweep.json|sweep|more than 64 deep|a sweep with an unread value nested 10,000 objects deep, read while the workers measure'
  'gzip-of-gzip.json.gz|twin|unpacks to another gzip stream|a twin report gzipped twice'
  'zlib-stream.json|twin|is not gzip or JSON|a twin report packed as a zlib stream'
  'duplicate-key.json|twin|has "report" twice|"report" given as "sweep", then as "twin pairs"'
  'duplicate-sdl.json|twin|has "sdl" twice|two "sdl" objects'
  'duplicate-key-in-unread-value.json|twin|pairs[0].cell_surfaces: has "differing_pixels" twice|a key twice in a value that nothing reads'
  'huge-alpha.json|twin|pairs[0].alpha: a whole number from 0 to 255|an alpha of 1e999'
  'run-bad-platform.json|twin|run.platform: a Debian architecture|platform "AMD64", in capitals'
  'run-unknown-way.json|twin|run.ran|ran "by hand"'
  'run-emulated-without-emulator.json|twin|run.emulator|emulated, and no emulator named'
  'run-asked-not-sdl.json|twin|run.vector_paths.asked[1]|"system" among the functions asked'
  'run-asked-not-turned-off.json|twin|run.vector_paths.asked|functions asked, and the vector paths not turned off'
)

passed=0
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=$((failed + 1))
}

# Runs the report with --against FILE, in MODE, with any more options, and
# checks the refusal: its message must name FILE and contain WHAT. The
# stack is held to 1 MiB, so that a check that recursed once per level of
# a file's nesting would crash on the deep one. With
# given_as=run, FILE is given as --run, the run to compare, against a good
# stored run of the kind.
given_as=against
refused() {
  local mode=$1 file=$2 what=$3 options=(--against "$2")
  shift 3
  [[ $given_as == against ]] || options=(--run "$file" --against "$scratch/good-$mode.json")
  # The sweep measures as the stored run is read, and says what is wrong
  # with it afterwards: one destination's plain copies keep that short.
  [[ $mode == twin ]] || options=(--sweep "${options[@]}")
  [[ $mode == twin || $given_as != against ]] || options+=(--destination=RGB565 --family=plain)
  options+=("$@")
  local status=0 line
  (ulimit -s 1024 && exec timeout 60 "$report" "${options[@]}") >"$scratch/out" 2>"$scratch/err" || status=$?
  line=$(<"$scratch/err")
  if [[ $status -ne 2 ]]; then
    fail "$file ($mode): exit status $status, not 2; standard error: $line"
  elif [[ -s $scratch/out ]]; then
    fail "$file ($mode): printed on standard output: $(head -c 500 "$scratch/out")"
  elif [[ $(wc -l <"$scratch/err") -ne 1 || -n $(tail -c 1 "$scratch/err") ]]; then
    fail "$file ($mode): standard error is not one line: $line"
  elif [[ $line != "blendgrid-report: "* || $line != *"$file"* || $line != *"$what"* ]]; then
    fail "$file ($mode): the message does not name the file and say \"$what\": $line"
  else
    passed=$((passed + 1))
  fi
}

for case in "${cases[@]}"; do
  IFS='|' read -r name mode what _ <<<"$case"
  if [[ -f $corpus/$name ]]; then
    refused "$mode" "$corpus/$name" "$what"
  else
    fail "$name: not in $corpus"
  fi
done

# The run that --run names is read the same way, and refused the same way.
"$report" --json >"$scratch/good-twin.json" || [[ $? -eq 1 ]]
"$report" --sweep --destination=RGB565 --family=plain --json >"$scratch/good-sweep.json" || [[ $? -eq 1 ]]
given_as=run
for case in "${cases[@]}"; do
  IFS='|' read -r name mode what _ <<<"$case"
  # The run that --run names says which kind the comparison is of: a run
  # of the other kind is no fault of its own (the next rows).
  [[ $name != other-kind* ]] || continue
  [[ ! -f $corpus/$name ]] || refused "$mode" "$corpus/$name" "$what"
done
refused twin "$scratch/missing.json" "open"
given_as=against

# Without --sweep the kind of run is the --run file's; the stored run must
# be of that kind, and is refused, by its name, when it is not.
refused_by_name() {
  local status=0 line
  "$report" "$@" >"$scratch/out" 2>"$scratch/err" || status=$?
  line=$(<"$scratch/err")
  if [[ $status -ne 2 || -s $scratch/out || $line != "blendgrid-report: $against: is a run of the $kind, and this run is of the $this"* ]]; then
    fail "--run ${this} against ${kind}: exit status $status: $line"
  else
    passed=$((passed + 1))
  fi
}
against=$scratch/good-twin.json kind="twin pairs" this=sweep \
  refused_by_name --run "$scratch/good-sweep.json" --against "$scratch/good-twin.json"
against=$scratch/good-sweep.json kind=sweep this="twin pairs" \
  refused_by_name --run "$scratch/good-twin.json" --against "$scratch/good-sweep.json"
status=0
"$report" --run "$scratch/good-sweep.json" --against "$scratch/good-sweep.json" >"$scratch/out" 2>"$scratch/err" || status=$?
if [[ $status -ne 0 || -s $scratch/err ]] || ! grep -q '^The sweep stored in ' "$scratch/out"; then
  fail "--run SWEEP --against SWEEP without --sweep: exit status $status: $(<"$scratch/err")"
else
  passed=$((passed + 1))
fi

# A list of cases, laid out one a line as this program writes it, is
# read in parts; anything laid out otherwise is read whole. Each variant of
# a sweep is read as the same variant with every newline made a space,
# which is the same JSON read whole: the same exit status, the same output
# or the same message. The file keeps its name, which the output holds.
# The sweep is the shipped one cut to the cases of two destinations, 5 MB,
# which is enough for several parts, and to their colour-keyed family cases.
gunzip -c "$(dirname "$0")/../../baselines/sweep-classic-x86_64.json.gz" |
  perl -ne 'next if /^    \{"destination":"(\w+)"/ && $1 ne "XRGB8888" && $1 ne "ARGB8888";
            next if /^    \{"destination":"\w+","conversion"/ && !/"family":"colour-key"/; print' |
  perl -0pe 's/,\n  \]/\n  ]/g' >"$scratch/full.json"
lines=$(wc -l <"$scratch/full.json")
middle=$((lines / 2))
# name | a perl program that spoils the file, or the middle line of it
variants=(
  'as written|1'
  'two cases on one line|if ($. == $m) { chomp; $_ .= " "; }'
  'a comma at the start of the next line|if ($. == $m) { s/,$//; } elsif ($. == $m + 1) { s/^    /    ,/; }'
  'an empty line among the cases|if ($. == $m) { $_ .= "\n"; }'
  'a comma missing|if ($. == $m) { s/,$//; }'
  'a comma after the last case|s/^(    \{.*\})$/$1,/'
  'the list ended and begun again|if ($. == $m) { s/,$/\n  ],\n  "cases": [/; }'
  'the list ended by a line of other indent|s/^  \],$/ ],/'
  'a case spoilt|if ($. == $m) { s/"alpha":/"alpha":"x",/; }'
)
read_as() {
  local status=0
  "$report" --run "$scratch/variant.json" --against "$scratch/full.json" >"$scratch/$1.out" 2>"$scratch/$1.err" || status=$?
  echo "$status" >>"$scratch/$1.out"
}
for variant in "${variants[@]}"; do
  IFS='|' read -r name program <<<"$variant"
  perl -ne "BEGIN { \$m = $middle } $program; print" "$scratch/full.json" >"$scratch/variant.json"
  read_as parts
  tr '\n' ' ' <"$scratch/variant.json" >"$scratch/whole.json"
  mv "$scratch/whole.json" "$scratch/variant.json"
  read_as whole
  if ! cmp -s "$scratch/parts.out" "$scratch/whole.out" || ! cmp -s "$scratch/parts.err" "$scratch/whole.err"; then
    fail "a sweep with $name is read otherwise in parts: $(tail -n 1 "$scratch/parts.out") $(head -c 300 "$scratch/parts.err"), whole: $(tail -n 1 "$scratch/whole.out") $(head -c 300 "$scratch/whole.err")"
  else
    passed=$((passed + 1))
  fi
done

listed=$(printf '%s\n' "${cases[@]}" | cut -d'|' -f1 | sort)
for extra in $(ls "$corpus" | sort | comm -23 - <(echo "$listed")); do
  fail "$corpus/$extra: in no case of this test"
done

# What a file cannot hold: the FIFO has no writer, and a reader that waited
# for one would hang; the gzip file is small and unpacks to 100 MiB.
mkdir "$scratch/directory.json"
mkfifo "$scratch/fifo.json"
truncate -s 129M "$scratch/sparse.json"
head -c 200M /dev/zero | gzip -1 >"$scratch/zeros.json.gz"
refused twin "$scratch/missing.json" "open"
refused twin "$scratch/directory.json" "directory"
refused sweep "$scratch/fifo.json" "regular file"
refused twin /dev/zero "regular file"
refused twin "$scratch/sparse.json" "128 MiB"
refused twin "$scratch/zeros.json.gz" "128 MiB"

# A refused run writes no image, and leaves none of its temporary files.
mkdir "$scratch/images"
echo "an image that is already there" >"$scratch/images/out.png"
refused twin "$corpus/schema-0.json" "schema 0" --image "$scratch/images/out.png"
if [[ $(<"$scratch/images/out.png") != "an image that is already there" ]]; then
  fail "a refused run changed out.png"
elif [[ $(ls -A "$scratch/images") != out.png ]]; then
  fail "a refused run left files: $(ls -A "$scratch/images" | tr '\n' ' ')"
else
  passed=$((passed + 1))
fi

# Nor a program: a reproducer is made only of a destination that this
# program could have measured, neither from the stored run nor from the
# run that --run names.
for given_as in against run; do
  refused sweep "$corpus/destination-bits-0.json" "bits_per_pixel" --reproduce-dir "$scratch/programs"
  if [[ -e $scratch/programs ]]; then
    fail "a refused run ($given_as) wrote programs: $(ls -A "$scratch/programs" | tr '\n' ' ')"
  fi
done
given_as=against

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
