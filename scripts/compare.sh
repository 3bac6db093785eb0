#!/usr/bin/env bash
# Runs blendgrid-report, the twin report and then the sweep, on every SDL 1.2
# implementation installed, each under a heading: the classic library that the
# program is linked against, then Debian's SDL2-based one (libsdl1.2-compat),
# which lives in a directory of its own and is chosen with LD_LIBRARY_PATH.
#
#   compare.sh BLENDGRID-REPORT [OPTION]...     (options go to every run)
#   compare.sh --samples DIR BLENDGRID-REPORT   (each output to a file in DIR:
#                                                report-classic.txt,
#                                                sweep-sdl2-based.txt, ...)
#   compare.sh --pictures DIR BLENDGRID-REPORT  (the pictures instead:
#                                                diff-classic.png,
#                                                sweep-sdl2-based.png, ...)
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

multiarch=$(gcc -print-multiarch 2>/dev/null || true)
compat_dirs=()
for dir in /usr/lib/${multiarch:-*}/sdl12-compat; do
  [ -e "$dir/libSDL-1.2.so.0" ] && compat_dirs+=("$dir")
done

worst=0
# run LABEL NAME ENVIRONMENT...: the twin report and the sweep on one
# implementation; NAME is the sample files' suffix.
run() {
  local label=$1 name=$2
  shift 2
  local kind status
  if [ -n "$pictures" ]; then
    status=0
    env "$@" "$report" --diff-image "$pictures/diff-$name.png" \
      --sweep-image "$pictures/sweep-$name.png" >/dev/null || status=$?
    echo "$pictures/diff-$name.png, $pictures/sweep-$name.png: $label, exit status $status"
    [ "$status" -le "$worst" ] || worst=$status
    return
  fi
  for kind in report sweep; do
    local args=("${report_args[@]}")
    [ "$kind" = sweep ] && args+=(--sweep)
    status=0
    if [ -n "$samples" ]; then
      env "$@" "$report" "${args[@]}" >"$samples/$kind-$name.txt" || status=$?
      echo "$samples/$kind-$name.txt: $label, exit status $status"
    else
      echo "=== $label: the $kind ==="
      env "$@" "$report" "${args[@]}" || status=$?
      echo "=== exit status $status ==="
      echo
    fi
    [ "$status" -le "$worst" ] || worst=$status
  done
}

run "classic SDL 1.2 (libsdl1.2debian)" classic -u LD_LIBRARY_PATH
for dir in "${compat_dirs[@]}"; do
  run "SDL2-based SDL 1.2 (libsdl1.2-compat, $dir)" sdl2-based LD_LIBRARY_PATH="$dir"
done
[ "${#compat_dirs[@]}" -gt 0 ] ||
  echo "(libsdl1.2-compat is not installed: apt-get install libsdl1.2-compat to compare it too)"

# Differences are the finding, not a failure; only an error (2) is.
[ "$worst" -le 1 ]
