#!/usr/bin/env bash
# Runs blendgrid-report, the twin report and then the sweep, on every
# platform it can reach, each under a heading, and ends with a matrix of the
# platforms side by side. The platforms: the classic SDL 1.2 that the
# program is linked against and Debian's SDL2-based one (libsdl1.2-compat,
# which lives in a directory of its own and is chosen with LD_LIBRARY_PATH),
# on this machine, and the same two on s390x under emulation when
# BLENDGRID_S390X_REPORT names a cross-built blendgrid-report and
# BLENDGRID_S390X_SYSROOT its sysroot.
#
#   compare.sh BLENDGRID-REPORT [OPTION]...     (options go to every run shown;
#                                                the matrix has runs of its own)
#   compare.sh --samples DIR BLENDGRID-REPORT   (each output to a file in DIR:
#                                                report-classic.txt,
#                                                sweep-sdl2-based.txt, ...)
#   compare.sh --pictures DIR BLENDGRID-REPORT  (the pictures instead:
#                                                diff-classic.png,
#                                                sweep-sdl2-based.png, ...)
# --samples and --pictures run on this machine only.
#
# Everything it reads out of a report comes from the report's JSON (with jq):
# the text is for people and may change its wording. Every run is checked to
# have loaded the SDL 1.2 implementation its platform is meant for; when one
# has not, it says so on standard error and exits 2 rather than show a
# platform under the wrong name. Exit status: 0 when every run ran (pairs or
# orders that differ are the finding, not a failure), 2 on any error.
set -euo pipefail
samples=""
pictures=""
case "${1:-}" in
  --samples) samples=${2:?usage: compare.sh --samples DIR BLENDGRID-REPORT}; shift 2 ;;
  --pictures) pictures=${2:?usage: compare.sh --pictures DIR BLENDGRID-REPORT}; shift 2 ;;
esac
report=${1:?usage: compare.sh BLENDGRID-REPORT [OPTION]...}
shift
report_args=("$@")

if ! command -v jq >/dev/null; then
  echo "compare.sh: jq reads the reports and is not installed: apt-get install jq" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
machine=$(uname -m)
multiarch=$(gcc -print-multiarch 2>/dev/null || true)

# One line per platform: NAME|LABEL|IMPLEMENTATION (as the JSON names it)|
# LIBRARY DIRECTORY (empty: the classic SDL)|SYSROOT (empty: native, else
# run under qemu with it)|REPORT
platforms=("classic|$machine: classic SDL 1.2 (libsdl1.2debian)|classic|||$report")
for dir in /usr/lib/${multiarch:-*}/sdl12-compat; do
  [ -e "$dir/libSDL-1.2.so.0" ] &&
    platforms+=("sdl2-based|$machine: SDL2-based SDL 1.2 (libsdl1.2-compat, $dir)|SDL2-based|$dir||$report")
done
[ "${#platforms[@]}" -gt 1 ] ||
  echo "(libsdl1.2-compat is not installed: apt-get install libsdl1.2-compat to compare it too)"
if [ -z "$samples$pictures" ] && [ -n "${BLENDGRID_S390X_REPORT:-}" ]; then
  sysroot=${BLENDGRID_S390X_SYSROOT:?BLENDGRID_S390X_SYSROOT names no sysroot}
  platforms+=("s390x-classic|s390x, emulated: classic SDL 1.2 (libsdl1.2debian)|classic||$sysroot|$BLENDGRID_S390X_REPORT")
  compat=/usr/lib/s390x-linux-gnu/sdl12-compat
  [ -e "$sysroot$compat/libSDL-1.2.so.0" ] &&
    platforms+=("s390x-sdl2-based|s390x, emulated: SDL2-based SDL 1.2 (libsdl1.2-compat)|SDL2-based|$compat|$sysroot|$BLENDGRID_S390X_REPORT")
fi

worst=0
# on PLATFORM ARGS...: the report on one platform, its exit status in $status.
on() {
  local libraries sysroot program
  IFS='|' read -r _ _ _ libraries sysroot program <<<"$1"
  shift
  local environment=(-u LD_LIBRARY_PATH) emulator=()
  [ -z "$libraries" ] || environment=(LD_LIBRARY_PATH="$libraries")
  [ -z "$sysroot" ] || emulator=(qemu-s390x-static -L "$sysroot")
  status=0
  env "${environment[@]}" "${emulator[@]}" "$program" "$@" || status=$?
  [ "$status" -le "$worst" ] || worst=$status
}

# check PLATFORM JSON WHAT: JSON, the output of WHAT on PLATFORM, came from
# the implementation the platform is meant for; if not, the one line that
# says so, and exit 2. LD_LIBRARY_PATH can be ignored without a word (an
# RPATH in the program, a sysroot without the library), and the platform's
# name would then be a lie.
check() {
  local label expected loaded library
  IFS='|' read -r _ label expected _ <<<"$1"
  if ! loaded=$(jq -er '.sdl.implementation | strings' "$2" 2>/dev/null); then
    echo "compare.sh: $label: the $3 printed no JSON that names its SDL 1.2 implementation (exit status $status)" >&2
    exit 2
  fi
  if [ "$loaded" != "$expected" ]; then
    library=$(jq -r '.sdl.library // "a library it does not name"' "$2")
    echo "compare.sh: $label: the $3 loaded the $loaded SDL 1.2 instead ($library)" >&2
    exit 2
  fi
}

for platform in "${platforms[@]}"; do
  IFS='|' read -r name label _ <<<"$platform"
  if [ -n "$pictures" ]; then
    # The twin report's JSON comes along, to check the implementation.
    on "$platform" --json --diff-image "$pictures/diff-$name.png" --sweep-image "$pictures/sweep-$name.png" \
      >"$work/pictures-$name.json"
    check "$platform" "$work/pictures-$name.json" pictures
    echo "$pictures/diff-$name.png, $pictures/sweep-$name.png: $label, exit status $status"
    continue
  fi
  for kind in report sweep; do
    # First the JSON, for the check and the matrix, whatever the options
    # given (the twin report also writes the image, for the matrix); then the
    # output asked for, which is what a person reads.
    json_args=(--json --image "$work/$name.png")
    [ "$kind" = sweep ] && json_args=(--json --sweep)
    on "$platform" "${json_args[@]}" >"$work/$kind-$name.json"
    check "$platform" "$work/$kind-$name.json" "$kind"
    args=("${report_args[@]}")
    [ "$kind" = sweep ] && args+=(--sweep)
    if [ -n "$samples" ]; then
      on "$platform" "${args[@]}" >"$samples/$kind-$name.txt"
      echo "$samples/$kind-$name.txt: $label, exit status $status"
      continue
    fi
    echo "=== $label: the $kind ==="
    on "$platform" "${args[@]}"
    echo "=== exit status $status ==="
    echo
  done
done

if [ -z "$samples$pictures" ]; then
  echo "=== the platforms side by side ==="
  printf '%-28s  %-16s  %-28s  %s\n' platform "twin pairs" "sweep: differ from RGBA" \
    "image: pixels unlike row 1's"
  first=${platforms[0]%%|*}
  for platform in "${platforms[@]}"; do
    IFS='|' read -r name label _ <<<"$platform"
    # A figure the JSON lacks comes out empty, and the row shows "?".
    pairs=$(jq -r '.summary | select(.identical_pairs and .pairs) | "\(.identical_pairs) of \(.pairs) identical"' \
      "$work/report-$name.json")
    orders=$(jq -r '.summary.orders // empty | [.[] | select(.cases_differing_from_rgba > 0) | .order]
                    | if length == 0 then "none" else join(", ") end' "$work/sweep-$name.json")
    if [ ! -s "$work/$name.png" ]; then
      pixels="no image"
    elif [ "$name" = "$first" ]; then
      pixels="(row 1)"
    elif command -v compare >/dev/null; then
      # ImageMagick counts the pixels that differ on standard error.
      pixels=$(compare -metric AE "$work/$first.png" "$work/$name.png" null: 2>&1 || true)
    else
      pixels="(ImageMagick's compare is not installed)"
    fi
    row=$(sed 's/: \(.*\) SDL 1\.2 (.*/, \1/' <<<"$label")
    printf '%-28s  %-16s  %-28s  %s\n' "$row" "${pairs:-?}" "${orders:-?}" "$pixels"
  done
fi

# Differences are the finding, not a failure; only an error (2) is.
[ "$worst" -le 1 ] || exit 2
