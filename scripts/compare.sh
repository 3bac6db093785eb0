#!/usr/bin/env bash
# Runs blendgrid-report, the twin report and the sweep, on every platform it
# is given, each with both SDL 1.2 implementations where the platform has
# them, and with the classic SDL's vector blitters turned off; then compares
# the runs case by case with blendgrid-report --against and prints a matrix
# of what it found.
#
#   compare.sh [--out DIR] [--platform ARCH=REPORT]... BLENDGRID-REPORT
#       BLENDGRID-REPORT is this machine's; each --platform names another
#       platform of platforms/platforms.txt and its cross-built report,
#       which runs as the platform's row says (platforms/run-on.sh) with the
#       sysroot that platforms/sysroot.sh made. With --out, the matrix and
#       every run and comparison behind it are kept in DIR (see below).
#   compare.sh --samples DIR BLENDGRID-REPORT   (each output to a file in DIR:
#                                                report-classic.txt,
#                                                sweep-sdl2-based.txt, ...)
#   compare.sh --pictures DIR BLENDGRID-REPORT  (the pictures instead:
#                                                diff-classic.png,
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
# directory of its own and is chosen with LD_LIBRARY_PATH). "SIMD off": the
# same run with blendgrid-simd-off.so (built beside each report) preloaded,
# which answers "no" to SDL_HasMMX, SDL_HasSSE, SDL_HasAltiVec and the like
# and notes which of them SDL asked; where none was asked in the twin report,
# the sweep is not run again, since nothing was turned off.
#
# The matrix compares, for each platform: its SDL2-based run with its classic
# run; each of its runs with this machine's run of the same implementation
# (this machine's SIMD-off runs with its own runs). Each comparison is
# blendgrid-report --run THIS --against STORED on the stored --json runs, so
# that each run is measured once. What --out DIR holds, KIND being twins or
# sweep, PLATFORM a Debian architecture, IMPL classic, sdl2-based or either
# with -simd-off:
#   matrix.txt                                    the matrix as shown
#   KIND-PLATFORM-IMPL.json.gz                    each run (--json)
#   KIND-PLATFORM-IMPL-vs-PLATFORM-IMPL.json, .txt  each comparison
# The new set is made beside DIR, in DIR.new.XXXXXX, and takes the place of
# the old one only when complete: a run that fails leaves DIR as it was.
# Then those names are removed from DIR, so that a platform not reached this
# time leaves nothing behind, and the new files are renamed into it, the
# matrix last; nothing else in DIR is touched.
#
# Everything it reads out of a report comes from the report's JSON (with jq).
# Every run is checked to have loaded the SDL 1.2 implementation it is meant
# for; when one has not, it says so on standard error and exits 2 rather
# than show a run under the wrong name. Exit status: 0 when every run ran
# (cases that differ are the finding, not a failure, and a platform skipped
# is said, not failed), 2 on any error.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
platform_of=$here/platforms/platform.sh
run_on=$here/platforms/run-on.sh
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

# How a platform's runs ran, for people.
how() {
  case "$1" in
    native) echo "natively" ;;
    loader) echo "natively, through its own dynamic loader" ;;
    *) echo "emulated ($1-static)" ;;
  esac
}

# The library directory of the SDL2-based SDL 1.2 on a platform, as the
# platform sees it, or nothing where it is not there.
compat_dir() {
  local arch sysroot triplet
  IFS='|' read -r arch _ sysroot _ <<<"$1"
  triplet=$("$platform_of" "$arch" triplet)
  [ -e "$sysroot/usr/lib/$triplet/sdl12-compat/libSDL-1.2.so.0" ] && echo "/usr/lib/$triplet/sdl12-compat"
  return 0
}

# One line per run: NAME|PLATFORM INDEX|IMPLEMENTATION (as the JSON names
# it)|LIBRARY DIRECTORY (empty: the classic SDL)|SIMD OFF (yes or empty)
runs=()
for i in "${!platforms[@]}"; do
  IFS='|' read -r arch _ _ program <<<"${platforms[i]}"
  compat=$(compat_dir "${platforms[i]}")
  shim=""
  [ -n "$samples$pictures" ] || [ ! -e "$(dirname "$program")/blendgrid-simd-off.so" ] || shim=yes
  runs+=("$arch-classic|$i|classic||")
  [ -z "$compat" ] || runs+=("$arch-sdl2-based|$i|SDL2-based|$compat|")
  [ -z "$shim" ] || runs+=("$arch-classic-simd-off|$i|classic||yes")
  [ -z "$shim" ] || [ -z "$compat" ] || runs+=("$arch-sdl2-based-simd-off|$i|SDL2-based|$compat|yes")
done
[ -n "$(compat_dir "${platforms[0]}")" ] ||
  echo "(libsdl1.2-compat is not installed: apt-get install libsdl1.2-compat to compare it too)"

# on RUN ARGS...: the report of one run, its exit status in $status; with
# SIMD off, the functions SDL asked of the shim are added to $work/RUN.asked.
on() {
  local name index libraries simd_off arch sysroot program
  IFS='|' read -r name index _ libraries simd_off <<<"$1"
  shift
  IFS='|' read -r arch _ sysroot program <<<"${platforms[index]}"
  local environment=(-u LD_LIBRARY_PATH -u LD_PRELOAD -u BLENDGRID_PRELOAD) preload=()
  [ -z "$libraries" ] || environment+=(LD_LIBRARY_PATH="$libraries")
  if [ -n "$simd_off" ]; then
    environment+=(BLENDGRID_SIMD_OFF_LOG="$work/$name.asked")
    preload=(--preload "$(cd "$(dirname "$program")" && pwd)/blendgrid-simd-off.so")
  fi
  # This machine's platform runs natively, and needs no sysroot.
  status=0
  env "${environment[@]}" "$run_on" "${preload[@]}" "$arch" "${sysroot:-/}" "$program" "$@" || status=$?
}

# check RUN JSON WHAT: JSON, the output of WHAT in RUN, came from the
# implementation the run is meant for; if not, the one line that says so, and
# exit 2. LD_LIBRARY_PATH can be ignored without a word (an RPATH in the
# program, a sysroot without the library, an emulator), and the run's name
# would then be a lie.
check() {
  local name expected loaded library
  IFS='|' read -r name _ expected _ <<<"$1"
  if ! loaded=$(jq -er '.sdl.implementation | strings' "$2" 2>/dev/null) || [ -z "$loaded" ]; then
    echo "compare.sh: $name: the $3 printed no JSON that names its SDL 1.2 implementation (exit status $status)" >&2
    exit 2
  fi
  if [ "$loaded" != "$expected" ]; then
    library=$(jq -r '.sdl.library // "a library it does not name"' "$2")
    echo "compare.sh: $name: the $3 meant for the $expected SDL 1.2 loaded the $loaded one instead ($library)" >&2
    exit 2
  fi
}

if [ -n "$samples$pictures" ]; then
  for run in "${runs[@]}"; do
    name=${run%%|*}
    short=${name#"$host"-}
    if [ -n "$pictures" ]; then
      # The twin report's JSON comes along, to check the implementation.
      on "$run" --json --diff-image "$pictures/diff-$short.png" --sweep-image "$pictures/sweep-$short.png" \
        >"$work/pictures-$name.json"
      check "$run" "$work/pictures-$name.json" pictures
      echo "$pictures/diff-$short.png, $pictures/sweep-$short.png: $name, exit status $status"
      continue
    fi
    for kind in report sweep; do
      args=(--json)
      [ "$kind" = sweep ] && args+=(--sweep)
      on "$run" "${args[@]}" >"$work/run.json"
      check "$run" "$work/run.json" "$kind"
      on "$run" "${args[@]:1}" >"$samples/$kind-$short.txt"
      echo "$samples/$kind-$short.txt: $name, exit status $status"
    done
  done
  exit 0
fi

# Where the runs and the comparisons go: scratch that goes at exit; with
# --out, a directory beside DIR (on its file system, so that its files are
# renamed into DIR), which takes the place of DIR's set once complete.
store=$work/store
mkdir "$store"
if [ -n "$out" ]; then
  mkdir -p "$out"
  store=$(mktemp -d "$(cd "$out" && pwd -P).new.XXXXXX")
  trap 'rm -rf "$work" "$store"' EXIT
fi

# measure RUN: the run's twin report and sweep, stored as --json; with SIMD
# off, the sweep only where SDL asked the shim anything. Any error is said
# on standard error, and the run's $work/NAME.failed made.
measure() {
  local run=$1 name kind file
  name=${run%%|*}
  for kind in twins sweep; do
    if [ "$kind" = sweep ] && [[ "$name" == *-simd-off ]] && [ ! -s "$work/$name.asked" ]; then
      break
    fi
    args=(--json --jobs="$jobs")
    [ "$kind" = sweep ] && args+=(--sweep)
    file=$store/$kind-$name.json.gz
    on "$run" "${args[@]}" >"$work/$kind-$name.json" 2>"$work/$kind-$name.err" || true
    if [ "$status" -gt 1 ]; then
      echo "compare.sh: $name: the $kind exited $status: $(tail -1 "$work/$kind-$name.err")" >&2
      touch "$work/$name.failed"
      return
    fi
    (check "$run" "$work/$kind-$name.json" "$kind") || { touch "$work/$name.failed"; return; }
    gzip -1n <"$work/$kind-$name.json" >"$file"
    rm -f "$work/$kind-$name.json"
  done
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

# The comparisons, "THIS STORED" by run name: for each platform, its
# SDL2-based run against its classic one, each of its runs against this
# machine's of the same implementation, and this machine's SIMD-off runs
# against its own. A SIMD-off run that did not sweep is compared by its twin
# report alone.
comparisons=()
for i in "${!platforms[@]}"; do
  arch=${platforms[i]%%|*}
  for run in "${runs[@]}"; do
    IFS='|' read -r name index implementation _ simd_off <<<"$run"
    [ "$index" -eq "$i" ] || continue
    base=${name%-simd-off}
    reference=$host-${base#"$arch"-}
    if [ -n "$simd_off" ]; then
      # Only where SDL asked the shim: elsewhere nothing was turned off.
      [ ! -s "$work/$name.asked" ] || comparisons+=("$name $reference")
    elif [ "$arch" != "$host" ] && [ -e "$store/twins-$reference.json.gz" ]; then
      comparisons+=("$name $reference")
    fi
    if [ "$implementation" = SDL2-based ] && [ -z "$simd_off" ]; then
      comparisons+=("$name $arch-classic")
    fi
  done
done

# compare KIND THIS STORED: the comparison of two stored runs, as JSON and
# text, made by this machine's report.
compare() {
  local kind=$1 stem=$1-$2-vs-$3 args=()
  [ "$1" = sweep ] && args+=(--sweep)
  args+=(--run "$store/$1-$2.json.gz" --against "$store/$1-$3.json.gz")
  status=0
  "$report" "${args[@]}" --json >"$store/$stem.json" 2>"$work/$stem.err" || status=$?
  if [ "$status" -gt 1 ]; then
    echo "compare.sh: comparing $2 with $3 exited $status: $(tail -1 "$work/$stem.err")" >&2
    touch "$work/compare.failed"
    return
  fi
  "$report" "${args[@]}" >"$store/$stem.txt" || [ $? -le 1 ]
}
for comparison in "${comparisons[@]}"; do
  for kind in twins sweep; do
    [ -e "$store/$kind-${comparison% *}.json.gz" ] || continue
    while [ "$(jobs -rp | wc -l)" -ge "$cores" ]; do wait -n || true; done
    compare "$kind" ${comparison} &
  done
done
wait
[ ! -e "$work/compare.failed" ] || exit 2

# One cell of the matrix: the cases equal, then those that differ, by what
# differs first; a comparison not made leaves the cell "-".
cell() {
  [ -e "$1" ] || { echo "-"; return; }
  jq -r '.summary.cases | . as $c
         | ["\($c.equal) equal"]
           + [("cell", "stored", "read-back") | select($c[.] > 0) | "\($c[.]) \(.)"]
           + [$c["only in this run"] + $c["only in stored run"] | select(. > 0) | "\(.) only in one run"]
         | join(", ")' "$1"
}
# differing STEM: the cases that are not equal in the comparison's twin
# report and sweep together.
differing() {
  local kind total=0 n
  for kind in twins sweep; do
    [ -e "$store/$kind-$1.json" ] || continue
    n=$(jq '.summary.cases | to_entries | map(select(.key != "equal") | .value) | add' "$store/$kind-$1.json")
    total=$((total + n))
  done
  echo "$total"
}
# label RUN: how a row names a run: "classic", "SDL2-based, SIMD off", ...
label() {
  local text=${1#*-}
  text=${text/sdl2-based/SDL2-based}
  echo "${text/-simd-off/, SIMD off}"
}

rows=()
for i in "${!platforms[@]}"; do
  IFS='|' read -r arch runs_how _ <<<"${platforms[i]}"
  rows+=("$arch, $(how "$runs_how")||")
  for comparison in "${comparisons[@]}"; do
    this=${comparison% *}
    stored=${comparison#* }
    [[ "$this" == "$arch"-* ]] || continue
    rows+=("  $(label "$this") vs ${stored%%-*} $(label "$stored")|$(cell "$store/twins-$this-vs-$stored.json")|$(cell "$store/sweep-$this-vs-$stored.json")")
  done
done

# What turning the vector paths off did, for each run that had them off;
# runs of which the same is said are said once, their platforms together.
verdicts=()
declare -A said_of
for run in "${runs[@]}"; do
  IFS='|' read -r name index implementation _ simd_off <<<"$run"
  [ -n "$simd_off" ] || continue
  arch=${platforms[index]%%|*}
  base=${name%-simd-off}
  reference=$host-${base#"$arch"-}
  reference_label="$host $(label "$reference")"
  if [ ! -s "$work/$name.asked" ]; then
    if [ "$implementation" = SDL2-based ]; then
      verdict="asked none of them, so there is no switch: the SDL2-based SDL 1.2 picks its blitters by SDL 2's own CPU checks, which a preloaded library does not reach"
    else
      verdict="asked none of them: it has no vector blitter to turn off there"
    fi
  else
    asked=$(sort -u "$work/$name.asked" | sed 's/^SDL_Has//' | paste -sd/ -)
    functions=$(sort -u "$work/$name.asked" | paste -sd, - | sed 's/,/, /g')
    them=them
    [ "$(sort -u "$work/$name.asked" | wc -l)" -gt 1 ] || them=it
    paths=paths make=make
    [ "$them" = them ] || paths=path make=makes
    off=$(differing "$name-vs-$reference")
    on_count=0
    [ "$arch" = "$host" ] || on_count=$(differing "$base-vs-$reference")
    if [ "$arch" = "$host" ] && [ "$off" -eq 0 ]; then
      verdict="asked $functions; with $them off nothing changes: its $asked $paths give the plain C code's pixels"
    elif [ "$arch" = "$host" ]; then
      verdict="asked $functions; with $them off $off cases change: its $asked $paths differ from the plain C code"
    elif [ "$on_count" -eq 0 ]; then
      verdict="asked $functions; with or without $them it equals $reference_label"
    elif [ "$off" -eq 0 ]; then
      verdict="asked $functions; turning $them off removes all $on_count of its differences from $reference_label: $arch's $asked $paths $make them"
    elif [ "$off" -lt "$on_count" ]; then
      verdict="asked $functions; turning $them off removes $((on_count - off)) of its $on_count differences from $reference_label, and $off stay"
    else
      verdict="asked $functions; turning $them off removes none of its $on_count differences from $reference_label"
    fi
  fi
  key="$(label "$base")|$verdict"
  [ -n "${said_of[$key]:-}" ] || verdicts+=("$key")
  said_of[$key]="${said_of[$key]:+${said_of[$key]}, }$arch"
done

emulators=()
for platform in "${platforms[@]}"; do
  IFS='|' read -r _ runs_how _ <<<"$platform"
  [[ "$runs_how" != qemu-* ]] || emulators+=("$runs_how-static")
done

{
  echo "=== the platforms compared, case by case ==="
  if [ "${#comparisons[@]}" -eq 0 ]; then
    echo "(one run only: nothing to compare it with)"
  else
    echo "Each row: a run compared case by case with another's stored run (blendgrid-report"
    echo "--against): the cases equal, and those that differ by what differs first:"
    echo "SDL_gfx's cell, the composite's stored pixels, or its read-back alone; or a case"
    echo "only in one of the runs. \"SIMD off\": the same run with the SDL's SDL_HasMMX,"
    echo "SDL_HasSSE, SDL_HasAltiVec and the like answering \"no\", so that it blits with"
    echo "plain C, where SDL asks them."
    echo
    widths=(0 10)
    for row in "${rows[@]}"; do
      IFS='|' read -r first second _ <<<"$row"
      [ -z "$second" ] && continue
      [ "${#first}" -le "${widths[0]}" ] || widths[0]=${#first}
      [ "${#second}" -le "${widths[1]}" ] || widths[1]=${#second}
    done
    printf '%-*s  %-*s  %s\n' "${widths[0]}" "" "${widths[1]}" "twin pairs" "sweep"
    for row in "${rows[@]}"; do
      IFS='|' read -r first second third <<<"$row"
      if [ -z "$second" ]; then
        echo "$first"
      else
        printf '%-*s  %-*s  %s\n' "${widths[0]}" "$first" "${widths[1]}" "$second" "$third"
      fi
    done
  fi
  if [ "${#verdicts[@]}" -gt 0 ]; then
    echo
    echo "The vector paths turned off (SDL_Has... answering \"no\"), run by run:"
    for key in "${verdicts[@]}"; do
      fold -s -w 78 <<<"- ${key%%|*} on ${said_of[$key]}: ${key#*|}" | sed -e 's/ *$//' -e '2,$s/^/  /'
    done
  fi
  if [ "${#emulators[@]}" -gt 0 ]; then
    version=$("${emulators[0]}" --version 2>/dev/null | head -1 | sed 's/^[^ ]* version //')
    echo
    fold -s -w 78 <<<"The emulated platforms ran under qemu's user emulation (${version:-of unknown version}): a difference found only there may come from qemu's emulation of the machine, its vector unit above all, as much as from the library's code. Only that machine itself can tell them apart." | sed 's/ *$//'
  fi
} >"$work/matrix.txt"
cat "$work/matrix.txt"
if [ -n "$out" ]; then
  cp "$work/matrix.txt" "$store/matrix.txt"
  for arch in $("$platform_of" --list); do
    for implementation in classic sdl2-based classic-simd-off sdl2-based-simd-off; do
      rm -f "$out"/{twins,sweep}-"$arch-$implementation".json.gz
      rm -f "$out"/{twins,sweep}-"$arch-$implementation"-vs-*.{json,txt}
    done
  done
  find "$store" -mindepth 1 -maxdepth 1 ! -name matrix.txt -exec mv -f -t "$out" {} +
  mv -f "$store/matrix.txt" "$out/matrix.txt"
  rmdir "$store"
  echo
  echo "In $out/: this matrix, matrix.txt; each run as it printed it with --json,"
  echo "KIND-PLATFORM-IMPL.json.gz; and each row's comparisons, as JSON and text,"
  echo "KIND-PLATFORM-IMPL-vs-PLATFORM-IMPL.json and .txt (KIND: twins or sweep)."
elif [ "${#comparisons[@]}" -gt 0 ]; then
  echo
  echo "(compare.sh --out DIR keeps each comparison, JSON and text, and the runs compared)"
fi
exit 0
