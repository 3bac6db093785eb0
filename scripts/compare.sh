#!/usr/bin/env bash
# Runs blendgrid-report on every SDL 1.2 implementation installed, one after
# the other, each under a heading: the classic library that the program is
# linked against, then Debian's SDL2-based one (libsdl1.2-compat), which lives
# in a directory of its own and is chosen with LD_LIBRARY_PATH.
#
#   compare.sh BLENDGRID-REPORT [OPTION]...     (options go to the report)
set -euo pipefail
report=${1:?usage: compare.sh BLENDGRID-REPORT [OPTION]...}
shift

multiarch=$(gcc -print-multiarch 2>/dev/null || true)
compat_dirs=()
for dir in /usr/lib/${multiarch:-*}/sdl12-compat; do
  [ -e "$dir/libSDL-1.2.so.0" ] && compat_dirs+=("$dir")
done

worst=0
run() {
  local label=$1
  shift
  echo "=== $label ==="
  local status=0
  env "$@" "$report" "${report_args[@]}" || status=$?
  echo "=== exit status $status ==="
  echo
  [ "$status" -le "$worst" ] || worst=$status
}

report_args=("$@")
run "classic SDL 1.2 (libsdl1.2debian)" -u LD_LIBRARY_PATH
for dir in "${compat_dirs[@]}"; do
  run "SDL2-based SDL 1.2 (libsdl1.2-compat, $dir)" LD_LIBRARY_PATH="$dir"
done
[ "${#compat_dirs[@]}" -gt 0 ] ||
  echo "(libsdl1.2-compat is not installed: apt-get install libsdl1.2-compat to compare it too)"

# Pairs that differ are the finding, not a failure; only an error (2) is.
[ "$worst" -le 1 ]
