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
#   compare.sh BLENDGRID-REPORT [OPTION]...     (options go to every run)
#   compare.sh --samples DIR BLENDGRID-REPORT   (each output to a file in DIR:
#                                                report-classic.txt,
#                                                sweep-sdl2-based.txt, ...)
#   compare.sh --pictures DIR BLENDGRID-REPORT  (the pictures instead:
#                                                diff-classic.png,
#                                                sweep-sdl2-based.png, ...)
# --samples and --pictures run on this machine only.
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

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
machine=$(uname -m)
multiarch=$(gcc -print-multiarch 2>/dev/null || true)

# One line per platform: NAME|LABEL|LIBRARY DIRECTORY (empty: the classic
# SDL)|EMULATOR (empty: none)|REPORT
platforms=("classic|$machine: classic SDL 1.2 (libsdl1.2debian)|||$report")
for dir in /usr/lib/${multiarch:-*}/sdl12-compat; do
  [ -e "$dir/libSDL-1.2.so.0" ] &&
    platforms+=("sdl2-based|$machine: SDL2-based SDL 1.2 (libsdl1.2-compat, $dir)|$dir||$report")
done
[ "${#platforms[@]}" -gt 1 ] ||
  echo "(libsdl1.2-compat is not installed: apt-get install libsdl1.2-compat to compare it too)"
if [ -z "$samples$pictures" ] && [ -n "${BLENDGRID_S390X_REPORT:-}" ]; then
  sysroot=${BLENDGRID_S390X_SYSROOT:?BLENDGRID_S390X_SYSROOT names no sysroot}
  emulator="qemu-s390x-static -L $sysroot"
  platforms+=("s390x-classic|s390x, emulated: classic SDL 1.2 (libsdl1.2debian)||$emulator|$BLENDGRID_S390X_REPORT")
  compat=/usr/lib/s390x-linux-gnu/sdl12-compat
  [ -e "$sysroot$compat/libSDL-1.2.so.0" ] &&
    platforms+=("s390x-sdl2-based|s390x, emulated: SDL2-based SDL 1.2 (libsdl1.2-compat)|$compat|$emulator|$BLENDGRID_S390X_REPORT")
fi

worst=0
# on PLATFORM ARGS...: the report on one platform, its exit status in $status.
on() {
  local name label libraries emulator program
  IFS='|' read -r name label libraries emulator program <<<"$1"
  shift
  local environment=(-u LD_LIBRARY_PATH)
  [ -z "$libraries" ] || environment=(LD_LIBRARY_PATH="$libraries")
  status=0
  # $emulator is a command and its options: split on purpose.
  # shellcheck disable=SC2086
  env "${environment[@]}" $emulator "$program" "$@" || status=$?
  [ "$status" -le "$worst" ] || worst=$status
}

for platform in "${platforms[@]}"; do
  IFS='|' read -r name label _ <<<"$platform"
  if [ -n "$pictures" ]; then
    on "$platform" --diff-image "$pictures/diff-$name.png" --sweep-image "$pictures/sweep-$name.png" >/dev/null
    echo "$pictures/diff-$name.png, $pictures/sweep-$name.png: $label, exit status $status"
    continue
  fi
  for kind in report sweep; do
    args=("${report_args[@]}")
    [ "$kind" = sweep ] && args+=(--sweep)
    if [ -n "$samples" ]; then
      on "$platform" "${args[@]}" >"$samples/$kind-$name.txt"
      echo "$samples/$kind-$name.txt: $label, exit status $status"
      continue
    fi
    # The twin report also writes the image, for the matrix.
    [ "$kind" = report ] && args+=(--image "$work/$name.png")
    echo "=== $label: the $kind ==="
    on "$platform" "${args[@]}" >"$work/$kind-$name.txt"
    cat "$work/$kind-$name.txt"
    echo "=== exit status $status ==="
    echo
  done
done

if [ -z "$samples$pictures" ]; then
  # Read off the reports' closing lines, which only the text has.
  if [[ " ${report_args[*]} " != *" --json "* && " ${report_args[*]} " != *" -j "* ]]; then
    echo "=== the platforms side by side ==="
    printf '%-28s  %-16s  %-28s  %s\n' platform "twin pairs" "sweep: differ from RGBA" \
      "image: pixels unlike row 1's"
    for platform in "${platforms[@]}"; do
      IFS='|' read -r name label _ <<<"$platform"
      pairs=$(sed -n 's/^\([0-8] of 8\) pairs identical;.*/\1 identical/p' "$work/report-$name.txt")
      orders=$(sed -n 's/^Orders that differ from RGBA: \(.*\), in [0-9]* of .*/\1/p; s/^Every order matches RGBA.*/none/p' \
        "$work/sweep-$name.txt")
      first=${platforms[0]%%|*}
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
fi

# Differences are the finding, not a failure; only an error (2) is.
[ "$worst" -le 1 ]
