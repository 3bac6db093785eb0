#!/usr/bin/env bash
# Runs blendgrid-report, the twin report and then the sweep, on every
# platform it can reach, each under a heading, and ends with a matrix of the
# platforms compared case by case with blendgrid-report --against. The
# platforms: the classic SDL 1.2 that the program is linked against and
# Debian's SDL2-based one (libsdl1.2-compat, which lives in a directory of its
# own and is chosen with LD_LIBRARY_PATH), on this machine, and the same two
# on s390x under emulation when BLENDGRID_S390X_REPORT names a cross-built
# blendgrid-report and BLENDGRID_S390X_SYSROOT its sysroot.
#
#   compare.sh [--out DIR] BLENDGRID-REPORT [OPTION]...
#                                 (options go to every run shown; the matrix
#                                 has runs of its own; with --out, the matrix
#                                 and every comparison behind it are kept in
#                                 DIR, see below)
#   compare.sh --samples DIR BLENDGRID-REPORT   (each output to a file in DIR:
#                                                report-classic.txt,
#                                                sweep-sdl2-based.txt, ...)
#   compare.sh --pictures DIR BLENDGRID-REPORT  (the pictures instead:
#                                                diff-classic.png,
#                                                sweep-sdl2-based.png, ...)
# --samples and --pictures run on this machine only, and make no matrix.
#
# The matrix has a row for each SDL2-based run against the classic run on
# the same machine, and for each s390x run against x86-64's run of the same
# implementation: the first platform's run with --against the second's
# stored --json run. What --out DIR holds:
#   matrix.txt                                    the matrix as shown
#   x86_64-classic.twin-pairs.json.gz, x86_64-classic.sweep.json.gz, ...
#                                                 each platform's runs (--json),
#                                                 the stored runs compared
#   x86_64-sdl2-based-vs-x86_64-classic.sweep.txt, .sweep.json,
#   .twin-pairs.txt, .twin-pairs.json, ...       each comparison, text and JSON
# Those names are removed from DIR first, so that a platform not reached this
# time leaves nothing behind.
#
# Everything it reads out of a report comes from the report's JSON (with jq):
# the text is for people and may change its wording. Every run is checked to
# have loaded the SDL 1.2 implementation its platform is meant for; when one
# has not, it says so on standard error and exits 2 rather than show a
# platform under the wrong name. Exit status: 0 when every run ran (cases
# that differ are the finding, not a failure), 2 on any error.
set -euo pipefail
samples=""
pictures=""
out=""
while :; do
  case "${1:-}" in
    --samples) samples=${2:?usage: compare.sh --samples DIR BLENDGRID-REPORT}; shift 2 ;;
    --pictures) pictures=${2:?usage: compare.sh --pictures DIR BLENDGRID-REPORT}; shift 2 ;;
    --out) out=${2:?usage: compare.sh --out DIR BLENDGRID-REPORT [OPTION]...}; shift 2 ;;
    *) break ;;
  esac
done
report=${1:?usage: compare.sh [--out DIR] BLENDGRID-REPORT [OPTION]...}
shift
report_args=("$@")
if [ -n "$out" ] && [ -n "$samples$pictures" ]; then
  echo "compare.sh: --out keeps the matrix, and --samples and --pictures make none" >&2
  exit 2
fi

if ! command -v jq >/dev/null; then
  echo "compare.sh: jq reads the reports and is not installed: apt-get install jq" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
machine=$(uname -m)
multiarch=$(gcc -print-multiarch 2>/dev/null || true)
# Where the runs and the comparisons go: DIR, or scratch that goes at exit.
store=$work
if [ -n "$out" ]; then
  mkdir -p "$out"
  store=$out
  names=("$machine-classic" "$machine-sdl2-based" s390x-classic s390x-sdl2-based)
  for this in "${names[@]}"; do
    rm -f "$out/$this".{twin-pairs,sweep}.json.gz
    for stored in "${names[@]}"; do
      rm -f "$out/$this-vs-$stored".{twin-pairs,sweep}.{txt,json}
    done
  done
  rm -f "$out/matrix.txt"
fi

# One line per platform: NAME|LABEL|MACHINE|IMPLEMENTATION (as the JSON
# names it)|LIBRARY DIRECTORY (empty: the classic SDL)|SYSROOT (empty:
# native, else run under qemu with it)|REPORT
platforms=("$machine-classic|$machine: classic SDL 1.2 (libsdl1.2debian)|$machine|classic|||$report")
for dir in /usr/lib/${multiarch:-*}/sdl12-compat; do
  [ -e "$dir/libSDL-1.2.so.0" ] &&
    platforms+=("$machine-sdl2-based|$machine: SDL2-based SDL 1.2 (libsdl1.2-compat, $dir)|$machine|SDL2-based|$dir||$report")
done
[ "${#platforms[@]}" -gt 1 ] ||
  echo "(libsdl1.2-compat is not installed: apt-get install libsdl1.2-compat to compare it too)"
if [ -z "$samples$pictures" ] && [ -n "${BLENDGRID_S390X_REPORT:-}" ]; then
  sysroot=${BLENDGRID_S390X_SYSROOT:?BLENDGRID_S390X_SYSROOT names no sysroot}
  platforms+=("s390x-classic|s390x, emulated: classic SDL 1.2 (libsdl1.2debian)|s390x|classic||$sysroot|$BLENDGRID_S390X_REPORT")
  compat=/usr/lib/s390x-linux-gnu/sdl12-compat
  [ -e "$sysroot$compat/libSDL-1.2.so.0" ] &&
    platforms+=("s390x-sdl2-based|s390x, emulated: SDL2-based SDL 1.2 (libsdl1.2-compat)|s390x|SDL2-based|$compat|$sysroot|$BLENDGRID_S390X_REPORT")
fi

worst=0
# on PLATFORM ARGS...: the report on one platform, its exit status in $status.
on() {
  local libraries sysroot program
  IFS='|' read -r _ _ _ _ libraries sysroot program <<<"$1"
  shift
  local environment=(-u LD_LIBRARY_PATH) emulator=()
  [ -z "$libraries" ] || environment=(LD_LIBRARY_PATH="$libraries")
  [ -z "$sysroot" ] || emulator=(qemu-s390x-static -L "$sysroot")
  status=0
  env "${environment[@]}" "${emulator[@]}" "$program" "$@" || status=$?
  [ "$status" -le "$worst" ] || worst=$status
}

# check PLATFORM JSON WHAT: JSON, the output of WHAT on PLATFORM (a run, or
# a comparison, whose own run is under "this"), came from the implementation
# the platform is meant for; if not, the one line that says so, and exit 2.
# LD_LIBRARY_PATH can be ignored without a word (an RPATH in the program, a
# sysroot without the library), and the platform's name would then be a lie.
check() {
  local label expected loaded library
  IFS='|' read -r _ label _ expected _ <<<"$1"
  if ! loaded=$(jq -er '(.sdl // .this.sdl).implementation | strings' "$2" 2>/dev/null) || [ -z "$loaded" ]; then
    echo "compare.sh: $label: the $3 printed no JSON that names its SDL 1.2 implementation (exit status $status)" >&2
    exit 2
  fi
  if [ "$loaded" != "$expected" ]; then
    library=$(jq -r '(.sdl // .this.sdl).library // "a library it does not name"' "$2")
    echo "compare.sh: $label: the $3 loaded the $loaded SDL 1.2 instead ($library)" >&2
    exit 2
  fi
}

for platform in "${platforms[@]}"; do
  IFS='|' read -r name label _ <<<"$platform"
  # The samples and pictures are of this machine only, named without it.
  short=${name#"$machine"-}
  if [ -n "$pictures" ]; then
    # The twin report's JSON comes along, to check the implementation.
    on "$platform" --json --diff-image "$pictures/diff-$short.png" --sweep-image "$pictures/sweep-$short.png" \
      >"$work/pictures-$name.json"
    check "$platform" "$work/pictures-$name.json" pictures
    echo "$pictures/diff-$short.png, $pictures/sweep-$short.png: $label, exit status $status"
    continue
  fi
  for kind in report sweep; do
    # First the JSON, for the check and as the stored run that the matrix
    # compares against, whatever the options given; then the output asked
    # for, which is what a person reads.
    json_args=(--json)
    file=twin-pairs
    [ "$kind" = sweep ] && json_args+=(--sweep) && file=sweep
    on "$platform" "${json_args[@]}" >"$work/run.json"
    check "$platform" "$work/run.json" "$kind"
    [ -n "$samples" ] || gzip -1n <"$work/run.json" >"$store/$name.$file.json.gz"
    args=("${report_args[@]}")
    [ "$kind" = sweep ] && args+=(--sweep)
    if [ -n "$samples" ]; then
      on "$platform" "${args[@]}" >"$samples/$kind-$short.txt"
      echo "$samples/$kind-$short.txt: $label, exit status $status"
      continue
    fi
    echo "=== $label: the $kind ==="
    on "$platform" "${args[@]}"
    echo "=== exit status $status ==="
    echo
  done
done
[ -z "$samples$pictures" ] || exit 0

# The comparisons, "THIS STORED" by index into the platforms: each
# SDL2-based run against the classic run on its machine, then each other
# machine's run against this machine's of the same implementation.
comparisons=()
for same_machine in yes no; do
  for i in "${!platforms[@]}"; do
    IFS='|' read -r _ _ this_machine this_implementation _ <<<"${platforms[i]}"
    for j in "${!platforms[@]}"; do
      IFS='|' read -r _ _ stored_machine stored_implementation _ <<<"${platforms[j]}"
      if [ "$same_machine" = yes ]; then
        [ "$this_machine" = "$stored_machine" ] && [ "$this_implementation" = SDL2-based ] &&
          [ "$stored_implementation" = classic ] && comparisons+=("$i $j")
      else
        [ "$this_machine" != "$machine" ] && [ "$stored_machine" = "$machine" ] &&
          [ "$this_implementation" = "$stored_implementation" ] && comparisons+=("$i $j")
      fi
    done
  done
done

# One cell of the matrix: the cases equal, then those that differ, by what
# differs first; a figure the JSON lacks makes the cell "?".
cell() {
  jq -r '.summary.cases // empty | . as $c
         | ["\($c.equal) equal"]
           + [("cell", "stored", "read-back") | select($c[.] > 0) | "\($c[.]) \(.)"]
           + [$c["only in this run"] + $c["only in stored run"] | select(. > 0) | "\(.) only in one run"]
         | join(", ")' "$1"
}

rows=("comparison|twin pairs|sweep")
stems=()
for comparison in "${comparisons[@]}"; do
  this=${platforms[${comparison% *}]}
  IFS='|' read -r this_name _ this_machine this_implementation _ <<<"$this"
  IFS='|' read -r stored_name _ stored_machine stored_implementation _ <<<"${platforms[${comparison#* }]}"
  stem=$this_name-vs-$stored_name
  stems+=("$stem")
  row="$this_machine $this_implementation vs $stored_machine $stored_implementation"
  for file in twin-pairs sweep; do
    args=(--against "$store/$stored_name.$file.json.gz")
    [ "$file" = sweep ] && args+=(--sweep)
    on "$this" "${args[@]}" --json >"$store/$stem.$file.json"
    check "$this" "$store/$stem.$file.json" "comparison of the ${file/-/ } with $stored_name's"
    on "$this" "${args[@]}" >"$store/$stem.$file.txt"
    figures=$(cell "$store/$stem.$file.json")
    row+="|${figures:-?}"
  done
  rows+=("$row")
done

{
  echo "=== the platforms compared, case by case ==="
  if [ "${#comparisons[@]}" -eq 0 ]; then
    echo "(one platform only: nothing to compare it with)"
  else
    echo "Each row: the first platform's runs compared case by case with the second's stored"
    echo "runs (blendgrid-report --against): the cases equal, and those that differ by what"
    echo "differs first: SDL_gfx's cell, the composite's stored pixels, or its read-back alone;"
    echo "or a case only in one of the runs."
    echo
    widths=(0 0)
    for row in "${rows[@]}"; do
      IFS='|' read -r first second _ <<<"$row"
      [ "${#first}" -le "${widths[0]}" ] || widths[0]=${#first}
      [ "${#second}" -le "${widths[1]}" ] || widths[1]=${#second}
    done
    for row in "${rows[@]}"; do
      IFS='|' read -r first second third <<<"$row"
      printf '%-*s  %-*s  %s\n' "${widths[0]}" "$first" "${widths[1]}" "$second" "$third"
    done
  fi
} >"$work/matrix.txt"
cat "$work/matrix.txt"
if [ -n "$out" ]; then
  cp "$work/matrix.txt" "$out/matrix.txt"
  echo
  echo "In $out/: this matrix, matrix.txt; each platform's runs as it printed them with"
  echo "--json, the stored runs compared (${platforms[0]%%|*}.{twin-pairs,sweep}.json.gz, ...); and"
  echo "each row's comparisons, as text and JSON:"
  for stem in "${stems[@]}"; do
    echo "  $stem.{twin-pairs,sweep}.{txt,json}"
  done
elif [ "${#comparisons[@]}" -gt 0 ]; then
  echo
  echo "(compare.sh --out DIR keeps each comparison, text and JSON, and the runs compared)"
fi

# Differences are the finding, not a failure; only an error (2) is.
[ "$worst" -le 1 ] || exit 2
