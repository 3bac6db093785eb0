#!/usr/bin/env bash
# Runs blendgrid-report, the twin report and the sweep, on every platform it
# is given, each with both SDL 1.2 implementations where the platform has
# them, and with the classic SDL's vector blitters turned off; keeps each
# run's JSON, and has blendgrid-report --matrix compare them case by case
# and print the matrix of what it found.
#
#   compare.sh [--out DIR] [--platform ARCH=REPORT]... BLENDGRID-REPORT
#       BLENDGRID-REPORT is this machine's; each --platform names another
#       platform of platforms/platforms.txt and its cross-built report,
#       which runs as the platform's row says (platforms/run-on.sh) with the
#       sysroot that platforms/sysroot.sh made. With --out, the matrix and
#       every run behind it are kept in DIR (see below).
#   compare.sh --samples DIR BLENDGRID-REPORT   (each output to a file in DIR:
#                                                twin-pairs-classic.txt,
#                                                sweep-sdl2-based.txt, ...)
#   compare.sh --pictures DIR BLENDGRID-REPORT  (the pictures instead:
#                                                twin-pairs-classic.png,
#                                                sweep-sdl2-based.png, ...)
#   compare.sh --check      whether what it needs is here (jq on PATH), so
#                           that make compare knows before its cross builds
# --samples and --pictures run on this machine only, and make no matrix.
#
# A --platform whose programs cannot run here, because its emulator is not
# on PATH or its report does not even print its version, is skipped with one
# line, "ARCH skipped: ...", as make compare skips one whose cross build
# could not be made, and the rest go on.
#
# The implementations: the classic SDL 1.2 that the program is linked
# against, and Debian's SDL2-based one (libsdl1.2-compat, which lives in a
# directory of its own, found by platforms/sdl12-compat.sh, and is chosen
# with LD_LIBRARY_PATH). "SIMD off": the same run with blendgrid-simd-off.so
# (built beside each report) preloaded, which answers "no" to SDL_HasMMX,
# SDL_HasSSE, SDL_HasAltiVec and the like; each run's JSON says which of them
# SDL asked. Where none was asked in the twin report, the sweep is not run
# again, since nothing was turned off.
#
# Each run's JSON says what it is: its kind, its platform, how it ran
# (run-on.sh tells it), its implementation and whether its vector paths were
# off. blendgrid-report --matrix reads the runs kept and makes the
# comparisons (see there, or docs/platforms.md); so each run is measured
# once. What --out DIR holds, KIND being twin-pairs or sweep, PLATFORM a
# Debian architecture, IMPL classic, sdl2-based or either with -simd-off:
#   matrix.txt                   the matrix as shown
#   matrix.json                  the same as JSON (blendgrid-report --matrix --json)
#   index.html                   the same as a page (--matrix --html), whose rows
#                                link each comparison's page beside it:
#   KIND-RUN-vs-RUN.html         RUN being PLATFORM-IMPL
#   KIND-PLATFORM-IMPL.json.gz   each run (--json)
# The new set is made beside DIR, in DIR.new.XXXXXX, and takes the place of
# the old one only when complete: a run that fails leaves DIR as it was.
# Then those names (and those of the comparisons that earlier versions of
# this script kept) are removed from DIR, so that a platform not reached
# this time leaves nothing behind, and the new files are renamed into it,
# the matrix and its page last; nothing else in DIR is touched.
#
# Everything it reads out of a report comes from the report's JSON (with jq).
# Every run is checked to be of the platform, implementation and vector
# paths it is meant for; when one is not, it says so on standard error and
# exits 2 rather than show a run under the wrong name. Exit status: 0 when
# every run ran (cases that differ are the finding, not a failure, and a
# platform skipped is said, not failed), 2 on any error.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
platform_of=$here/platforms/platform.sh
run_on=$here/platforms/run-on.sh
sdl12_compat=$here/platforms/sdl12-compat.sh
samples=""
pictures=""
out=""
check=""
others=()
usage="usage: compare.sh [--out DIR] [--platform ARCH=REPORT]... BLENDGRID-REPORT"
while :; do
  case "${1:-}" in
    --samples) samples=${2:?usage: compare.sh --samples DIR BLENDGRID-REPORT}; shift 2 ;;
    --pictures) pictures=${2:?usage: compare.sh --pictures DIR BLENDGRID-REPORT}; shift 2 ;;
    --out) out=${2:?$usage}; shift 2 ;;
    --check) check=yes; shift ;;
    --platform)
      [[ "${2:-}" == ?*=?* ]] || { echo "compare.sh: --platform ARCH=REPORT is wanted, not '${2:-}'" >&2; exit 2; }
      others+=("$2"); shift 2 ;;
    -*) echo "compare.sh: unknown option '$1'; $usage" >&2; exit 2 ;;
    *) break ;;
  esac
done
[ -n "$check" ] || [ $# -eq 1 ] || { echo "$usage" >&2; exit 2; }
report=${1:-}
if [ -n "$samples$pictures" ] && { [ -n "$out" ] || [ "${#others[@]}" -gt 0 ]; }; then
  echo "compare.sh: --samples and --pictures are of this machine alone, and make no matrix" >&2
  exit 2
fi
# installed PACKAGE: whether dpkg has PACKAGE installed, which tells a PATH
# that leaves one of its programs out from a machine without them.
# dpkg-query is looked for in /usr/bin too, for a PATH that leaves out more.
installed() {
  [ "$(PATH=${PATH:+$PATH:}/usr/bin:/bin dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]
}
if ! command -v jq >/dev/null; then
  if installed jq; then
    where=$(PATH=${PATH:+$PATH:}/usr/bin:/bin dpkg-query -L jq 2>/dev/null | grep -m1 '/bin/jq$' || true)
    echo "compare.sh: jq reads the reports and is not on PATH (${PATH:-empty}), though its package is installed${where:+, as $where}" >&2
  else
    echo "compare.sh: jq reads the reports and is not on PATH (${PATH:-empty}), nor installed: apt-get install jq" >&2
  fi
  exit 2
fi
[ -z "$check" ] || exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
host=$(dpkg --print-architecture 2>/dev/null || echo amd64)
"$platform_of" "$host" >/dev/null

# One line per platform: ARCH|RUNS|SYSROOT (empty: this machine)|REPORT
platforms=("$host|native||$report")
for other in "${others[@]}"; do
  arch=${other%%=*}
  program=${other#*=}
  runs=$("$platform_of" -- "$arch" runs) || exit 2
  [ -x "$program" ] || { echo "compare.sh: $arch: $program is not a program" >&2; exit 2; }
  # Its emulator is looked for before its sysroot, which would otherwise be
  # made for nothing.
  if [[ "$runs" == qemu-* ]] && ! command -v "$runs-static" >/dev/null; then
    if installed qemu-user-static; then
      echo "$arch skipped: its programs run under $runs-static, which is not on PATH (${PATH:-empty}), though qemu-user-static is installed"
    else
      echo "$arch skipped: its programs run under $runs-static, which is not on PATH (${PATH:-empty}): apt-get install qemu-user-static"
    fi
    continue
  fi
  sysroot=$("$here/platforms/sysroot.sh" "$arch") || exit 2
  status=0
  env -u LD_LIBRARY_PATH -u LD_PRELOAD -u BLENDGRID_PRELOAD "$run_on" "$arch" "$sysroot" "$program" --version \
    >/dev/null 2>"$work/probe-$arch.err" || status=$?
  if [ "$status" -ne 0 ]; then
    reason=$(tail -1 "$work/probe-$arch.err")
    echo "$arch skipped: its programs cannot run here: $program --version exited $status${reason:+: $reason}"
    continue
  fi
  platforms+=("$arch|$runs|$sysroot|$program")
done

# One line per run: NAME|PLATFORM INDEX|IMPLEMENTATION (as the JSON names
# it)|LIBRARY DIRECTORY (empty: the classic SDL)|SIMD OFF (yes or empty)
runs=()
for i in "${!platforms[@]}"; do
  IFS='|' read -r arch _ sysroot program <<<"${platforms[i]}"
  compat=$("$sdl12_compat" --sysroot "${sysroot:-/}" -- "$arch") || exit 2
  shim=""
  [ -n "$samples$pictures" ] || [ ! -e "$(dirname "$program")/blendgrid-simd-off.so" ] || shim=yes
  runs+=("$arch-classic|$i|classic||")
  [ -z "$compat" ] || runs+=("$arch-sdl2-based|$i|SDL2-based|$compat|")
  [ -z "$shim" ] || runs+=("$arch-classic-simd-off|$i|classic||yes")
  [ -z "$shim" ] || [ -z "$compat" ] || runs+=("$arch-sdl2-based-simd-off|$i|SDL2-based|$compat|yes")
done
[[ " ${runs[*]}" == *" $host-sdl2-based|"* ]] ||
  echo "(libsdl1.2-compat is not installed: apt-get install libsdl1.2-compat to compare it too)"

# on RUN ARGS...: the report of one run, its exit status in $status.
on() {
  local name index libraries simd_off arch sysroot program
  IFS='|' read -r name index _ libraries simd_off <<<"$1"
  shift
  IFS='|' read -r arch _ sysroot program <<<"${platforms[index]}"
  local environment=(-u LD_LIBRARY_PATH -u LD_PRELOAD -u BLENDGRID_PRELOAD) preload=()
  [ -z "$libraries" ] || environment+=(LD_LIBRARY_PATH="$libraries")
  [ -z "$simd_off" ] || preload=(--preload "$(cd "$(dirname "$program")" && pwd)/blendgrid-simd-off.so")
  # This machine's platform runs natively, and needs no sysroot.
  status=0
  env "${environment[@]}" "$run_on" "${preload[@]}" "$arch" "${sysroot:-/}" "$program" "$@" || status=$?
}

# check RUN JSON WHAT: JSON, the output of WHAT in RUN, came from the
# platform, implementation and vector paths the run is meant for; if not,
# the one line that says so, and exit 2. LD_LIBRARY_PATH can be ignored
# without a word (an RPATH in the program, a sysroot without the library, an
# emulator), a preloaded library can fail to load, and a --platform can name
# another platform's report: the run's name would then be a lie.
check() {
  local name index expected simd_off arch loaded library platform off
  IFS='|' read -r name index expected _ simd_off <<<"$1"
  arch=${platforms[index]%%|*}
  if ! loaded=$(jq -er '.sdl.implementation | strings' "$2" 2>/dev/null) || [ -z "$loaded" ]; then
    echo "compare.sh: $name: the $3 printed no JSON that names its SDL 1.2 implementation (exit status $status)" >&2
    exit 2
  fi
  if [ "$loaded" != "$expected" ]; then
    library=$(jq -r '.sdl.library // "a library it does not name"' "$2")
    echo "compare.sh: $name: the $3 meant for the $expected SDL 1.2 loaded the $loaded one instead ($library)" >&2
    exit 2
  fi
  # --pictures keeps no run, and its JSON need say no more.
  [ "$3" != pictures ] || return 0
  platform=$(jq -r '.run.platform // empty | strings' "$2" 2>/dev/null || true)
  if [ "$platform" != "$arch" ]; then
    echo "compare.sh: $name: the $3 meant for $arch says it ran on ${platform:-no platform}" >&2
    exit 2
  fi
  off=$(jq -r '.run.vector_paths.turned_off' "$2")
  if [ -n "$simd_off" ] && [ "$off" != true ]; then
    echo "compare.sh: $name: the $3 ran with its vector paths on: blendgrid-simd-off.so, preloaded, was not loaded" >&2
    exit 2
  elif [ -z "$simd_off" ] && [ "$off" != false ]; then
    echo "compare.sh: $name: the $3 ran with its vector paths off, and was meant to run with them on" >&2
    exit 2
  fi
}

if [ -n "$samples$pictures" ]; then
  for run in "${runs[@]}"; do
    name=${run%%|*}
    short=${name#"$host"-}
    if [ -n "$pictures" ]; then
      # The twin report's JSON comes along, to check the implementation.
      on "$run" --json --diff-image "$pictures/twin-pairs-$short.png" --sweep-image "$pictures/sweep-$short.png" \
        >"$work/pictures-$name.json"
      check "$run" "$work/pictures-$name.json" pictures
      echo "$pictures/twin-pairs-$short.png, $pictures/sweep-$short.png: $name, exit status $status"
      continue
    fi
    for kind in twin-pairs sweep; do
      args=(--json)
      [ "$kind" = sweep ] && args+=(--sweep)
      on "$run" "${args[@]}" >"$work/run.json"
      check "$run" "$work/run.json" "${kind/twin-pairs/twin report}"
      on "$run" "${args[@]:1}" >"$samples/$kind-$short.txt"
      echo "$samples/$kind-$short.txt: $name, exit status $status"
    done
  done
  exit 0
fi

# Where the runs go: scratch that goes at exit; with --out, a directory
# beside DIR (on its file system, so that its files are renamed into DIR),
# which takes the place of DIR's set once complete.
store=$work/store
mkdir "$store"
if [ -n "$out" ]; then
  mkdir -p "$out"
  store=$(mktemp -d "$(cd "$out" && pwd -P).new.XXXXXX")
  trap 'rm -rf "$work" "$store"' EXIT
fi

# measure RUN: the run's twin report and sweep, stored as --json; with SIMD
# off, the sweep only where SDL asked the shim anything in the twin report.
# Any error is said on standard error, and the run's $work/NAME.failed made.
# Under emulation a run takes minutes: one line says it starts, and one
# that it ended, with its time.
measure() {
  local run=$1 name kind what file started=$SECONDS
  name=${run%%|*}
  echo "$name: measuring"
  for kind in twin-pairs sweep; do
    what=${kind/twin-pairs/twin report}
    if [ "$kind" = sweep ] && [[ "$name" == *-simd-off ]] &&
      ! jq -e '.run.vector_paths.asked | length > 0' "$work/twin-pairs-$name.json" >/dev/null; then
      break
    fi
    args=(--json --jobs="$jobs")
    [ "$kind" = sweep ] && args+=(--sweep)
    file=$store/$kind-$name.json.gz
    on "$run" "${args[@]}" >"$work/$kind-$name.json" 2>"$work/$kind-$name.err" || true
    if [ "$status" -gt 1 ]; then
      echo "compare.sh: $name: the $what exited $status: $(tail -1 "$work/$kind-$name.err")" >&2
      touch "$work/$name.failed"
      return
    fi
    (check "$run" "$work/$kind-$name.json" "$what") || { touch "$work/$name.failed"; return; }
    gzip -1n <"$work/$kind-$name.json" >"$file"
    # The twin report stays, for the sweep with SIMD off to know whether to run.
    [ "$kind" != sweep ] || rm -f "$work/$kind-$name.json"
  done
  echo "$name: measured in $((SECONDS - started)) s"
}

# The runs, several at once: each sweep's workers are one a core, and while
# one run's single process starts, reads back or writes its JSON (slow under
# emulation), the others' workers take the cores.
cores=$(nproc 2>/dev/null || echo 2)
jobs=$cores
at_once=$(( cores / 4 > 2 ? cores / 4 : 2 ))
for run in "${runs[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$at_once" ]; do wait -n || true; done
  measure "$run" &
done
wait
for run in "${runs[@]}"; do
  [ ! -e "$work/${run%%|*}.failed" ] || exit 2
done

# matrix ARGS...: the matrix of the runs stored, as text or JSON; it exits 1
# when any comparison differs, which is the finding.
matrix() {
  status=0
  "$report" --matrix "$store" "$@" 2>"$work/matrix.err" || status=$?
  if [ "$status" -gt 1 ]; then
    echo "compare.sh: blendgrid-report --matrix $* exited $status: $(tail -1 "$work/matrix.err")" >&2
    exit 2
  fi
}
# With --out, the matrix's page and each comparison's come with the text.
pages=()
if [ -n "$out" ]; then
  mkdir "$work/pages"
  pages=(--html "$work/pages/index.html")
fi
matrix "${pages[@]}" >"$work/matrix.txt"
matrix --json >"$work/matrix.json"
cat "$work/matrix.txt"
if [ -n "$out" ]; then
  mv "$work/matrix.txt" "$work/matrix.json" "$store/"
  mv "$work/pages/"*.html "$store/"
  for arch in $("$platform_of" --list); do
    for implementation in classic sdl2-based classic-simd-off sdl2-based-simd-off; do
      rm -f "$out"/{twin-pairs,sweep}-"$arch-$implementation".json.gz
      # What earlier versions kept: the twin report as "twins", and each
      # comparison as JSON and text.
      rm -f "$out/twins-$arch-$implementation.json.gz"
      rm -f "$out"/{twins,sweep}-"$arch-$implementation"-vs-*.{json,txt}
      rm -f "$out"/{twin-pairs,sweep}-"$arch-$implementation"-vs-*.html
    done
  done
  rm -f "$out/index.html"
  find "$store" -mindepth 1 -maxdepth 1 ! -name 'matrix.*' ! -name index.html -exec mv -f -t "$out" {} +
  mv -f "$store/index.html" "$out/index.html"
  mv -f "$store/matrix.json" "$out/matrix.json"
  mv -f "$store/matrix.txt" "$out/matrix.txt"
  rmdir "$store"
  echo
  echo "In $out/: this matrix, matrix.txt, and as JSON, matrix.json;"
  echo "as a page, index.html, with each comparison's page beside it;"
  echo "and each run as it printed it with --json, KIND-PLATFORM-IMPL.json.gz"
  echo "(KIND: twin-pairs or sweep)."
elif jq -e '[.platforms[].comparisons[]] | length > 0' "$work/matrix.json" >/dev/null; then
  echo
  echo "(compare.sh --out DIR keeps the matrix, as text and JSON, and the runs behind it)"
fi
exit 0
