#!/usr/bin/env bash
# blendgrid-report --reproduce, as a person reporting a fault upstream uses
# it: each case's program is written, built with the C compiler alone and
# run on the SDL of the test's environment. Its checksums must be the
# sweep's JSON's for the case, and its exit status what the sweep found
# there: 1 where a check of the case found a fault, 0 where none did.
#
#   reproducer_test.sh REPORT SCRATCH [small]
#
# "small" measures two cases, on one destination, for a platform run under
# emulation. BLENDGRID_TEST_EMULATOR (words separated by |) runs the
# platform's programs; REPRO_CC, the compiler and its flags, and REPRO_LIBS
# build the reproducers in place of cc $(sdl-config --cflags --libs).
#
# A program must build without a warning with gcc and with clang, in C99
# and in C11: it is built with cc as C99 and run, and compiled by clang as
# C11 alone, without a build (natively; under emulation, REPRO_CC builds it
# as C99 alone).
set -euo pipefail
report=$(realpath "$1")
scratch=$2
size=${3:-full}
rm -rf "$scratch"
mkdir -p "$scratch"
cd "$scratch"

emulator=()
if [ -n "${BLENDGRID_TEST_EMULATOR:-}" ]; then
  IFS='|' read -ra emulator <<<"$BLENDGRID_TEST_EMULATOR"
fi
run() { "${emulator[@]}" "$@"; }
# A program that gives any warning is not fit to send.
warnings=(-Wall -Wextra -Werror)
build() {
  if [ -n "${REPRO_CC:-}" ]; then
    # shellcheck disable=SC2086 # the compiler and its flags, as words
    $REPRO_CC -std=c99 "${warnings[@]}" "$1" -o "$2" ${REPRO_LIBS:-}
    return
  fi
  # As the program's comment says to build it, in C99.
  # shellcheck disable=SC2046 # sdl-config's words
  cc -std=c99 "${warnings[@]}" "$1" $(sdl-config --cflags --libs) -lSDL_gfx -o "$2" &&
    clang -std=c11 -fsyntax-only "${warnings[@]}" "$1" $(sdl-config --cflags)
}
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# CASE, and how the sweep's JSON names it for jq.
if [ "$size" = small ]; then
  cases=(
    "XRGB8888,per-pixel,ABGR,red,3"
    "XRGB8888,colour-key-rle,RGB565,red"
  )
  sweep=(--destination XRGB8888 --family colour-key-rle --source RGB565)
else
  cases=(
    # Unlike RGBA on the SDL2-based SDL alone.
    "XRGB8888,per-pixel,ABGR,red,3"
    # The destination's alpha rewritten, on the SDL2-based SDL.
    "ARGB8888,per-pixel,ABGR,green,100"
    # No fault on either.
    "XRGB8888,per-pixel,BGRA,blue,77"
    # The RLE blit unlike the plain one on the classic SDL.
    "XRGB8888,per-pixel-rle,RGBA,red,1"
    # Keyed pixels that change the 8-bit screen's copy, on the SDL2-based SDL.
    "INDEX8,colour-key-rle,RGB888,red"
    # The alpha that the table promises, on a destination with alpha: by
    # the key, and opaque.
    "ARGB8888,key-and-surface-rle,XRGB8888,red,0"
    "ARGB8888,per-surface,XRGB8888,red,128"
    # A blit that the SDL2-based SDL refuses.
    "XRGB8888,per-surface,INDEX8,white,255"
    # Converted for the screen first.
    "RGB565,display format,per-pixel-rle,RGBA,red,242"
    "RGB565,display format,plain,RGB888,green"
    # A key on a source with alpha; per-surface alpha with RLE; both from
    # a palette; the reference cases, with nothing to check but the blit.
    "ARGB8888,colour-key,RGBA,white"
    "XRGB8888,per-surface-rle,RGB888,blue,128"
    "INDEX8,key-and-surface,INDEX8,red,17"
    "XRGB8888,per-pixel,RGBA,green,200"
    "XRGB8888,plain,XRGB8888,red"
    "pair,5"
  )
  sweep=(--destination XRGB8888,ARGB8888,INDEX8,RGB565 --source RGBA,INDEX8,RGB888,XRGB8888)
fi

status=0
run "$report" --sweep --json "${sweep[@]}" >sweep.json || status=$?
[ "$status" -le 1 ] || fail "the sweep failed with status $status"
status=0
run "$report" --json >pairs.json || status=$?
[ "$status" -le 1 ] || fail "the twin report failed with status $status"

# What the sweep's JSON says of a case: its stored checksum, and what its
# checks found, as the names of their findings ("-" for none).
colours='{red: [255,0,0], green: [0,255,0], blue: [0,0,255], white: [255,255,255]} as $colours'
expected() {
  local key=$1
  IFS=, read -ra f <<<"$key"
  if [ "${f[0]}" = pair ]; then
    jq -r --argjson n "${f[1]}" '.pairs[$n - 1]
      | "\(.checksums.abgr.stored) \([(select(.composites.differing_pixels > 0) | "composites"),
          (select(.cell_surfaces.differing_pixels > 0) | "cell_surfaces")] | join(",") | if . == "" then "-" else . end)"' pairs.json
    return
  fi
  local destination=${f[0]} conversion="as made"
  if [ "${f[1]}" = "display format" ]; then
    conversion="display format"
    f=("${f[0]}" "${f[@]:2}")
  fi
  local family=${f[1]} source=${f[2]} colour=${f[3]} alpha=${f[4]:-255}
  if [ "$family" = per-pixel ] && [ "$conversion" = "as made" ]; then
    jq -r --arg d "$destination" --arg o "$source" --arg c "$colour" --argjson a "$alpha" "$colours"'
      | .cases[] | select(.destination == $d and .order == $o and .colour == $colours[$c] and .alpha == $a)
      | "\(.checksums.stored) \([(select((.versus_rgba.differing_pixels // 0) > 0) | "versus_rgba"),
          (select((.destination_alpha.changed_pixels // 0) > 0) | "destination_alpha")]
          | join(",") | if . == "" then "-" else . end)"' sweep.json
    return
  fi
  jq -r --arg d "$destination" --arg v "$conversion" --arg fam "$family" --arg s "$source" \
     --arg c "$colour" --argjson a "$alpha" "$colours"'
    | .family_cases[] | select(.destination == $d and .conversion == $v and .family == $fam
                                and .source == $s and .colour == $colours[$c])
    | "\(.stored[$a - .alphas[0]]) \([.findings[] | select(.alpha == $a) | keys[] | select(. != "alpha")]
        | join(",") | if . == "" then "-" else . end)"' sweep.json
}

n=0
for key in "${cases[@]}"; do
  n=$((n + 1))
  read -r checksum found < <(expected "$key")
  [ -n "${checksum:-}" ] || fail "the sweep's JSON has no case $key"
  made=0
  run "$report" --reproduce "$key" >"case$n.c" || made=$?
  want=0
  [ "$found" = - ] || want=1
  [ "$made" -eq "$want" ] || fail "$key: --reproduce exits $made where the sweep found $found"
  lines=$(wc -l <"case$n.c")
  grep -q '^#include <SDL.h>$' "case$n.c" || fail "$key: the program does not include <SDL.h>"
  if grep '^#include' "case$n.c" | grep -vqE '<(SDL\.h|SDL_gfxPrimitives\.h|stdio\.h|stdlib\.h|string\.h)>'; then
    fail "$key: the program includes more than SDL, SDL_gfx and the C library"
  fi
  build "case$n.c" "case$n" 2>build$n.log || { cat build$n.log >&2; fail "$key: the program does not build"; }
  [ ! -s build$n.log ] || { cat build$n.log >&2; fail "$key: the program builds with warnings"; }
  ran=0
  run "./case$n" >"case$n.out" || ran=$?
  [ "$ran" -eq "$want" ] ||
    { cat "case$n.out" >&2; fail "$key: the program exits $ran where the sweep found $found"; }
  grep -q "stored $checksum" "case$n.out" ||
    { cat "case$n.out" >&2; fail "$key: the program's checksums are not the sweep's stored $checksum"; }
  # Each check the program makes finds what the sweep's check of the case
  # found: a fault where it found one, none where it did not.
  checks=0
  while read -r outcome name; do
    checks=$((checks + 1))
    case ",$found,:$outcome" in
      *",$name,"*:FAULT | *:ok) [[ ",$found," != *",$name,"* ]] || [ "$outcome" = FAULT ] ||
                                 fail "$key: the program finds no $name, which the sweep found" ;;
      *) fail "$key: the program finds $name, which the sweep did not" ;;
    esac
  done < <(sed -n 's/^\(FAULT\|ok\) \[\([a-z_]*\)\].*/\1 \2/p' "case$n.out")
  if [[ ",$found," == *,refused,* ]]; then
    grep -q '^FAULT: SDL refused' "case$n.out" || fail "$key: the program does not say SDL refused it"
  elif [ "$checks" -eq 0 ]; then
    grep -q '^no check' "case$n.out" || fail "$key: the program makes no check, and does not say so"
  fi
  # Its comment gives the run's checksums, which it prints on the library.
  tr '\n' ' ' <"case$n.c" | sed 's/ \* / /g' | grep -q "Its checksums there: [a-z ]*[0-9a-f]*, stored $checksum" ||
    fail "$key: the program's comment does not give the run's stored checksum $checksum"
  echo "ok $key: $lines lines, exit $ran, stored $checksum"
done

# Every twin pair's program, beside the one built and run above, compiles
# without a warning with both compilers.
if [ "$size" = full ] && [ -z "${REPRO_CC:-}" ]; then
  for n in 1 2 3 4 5 6 7 8; do
    run "$report" --reproduce "pair,$n" >"pair$n.c" || [ $? -eq 1 ] || fail "--reproduce pair,$n failed"
    # shellcheck disable=SC2046 # sdl-config's words
    { cc -std=c99 -fsyntax-only "${warnings[@]}" "pair$n.c" $(sdl-config --cflags) &&
      clang -std=c11 -fsyntax-only "${warnings[@]}" "pair$n.c" $(sdl-config --cflags); } 2>"pair$n.log"
    [ ! -s "pair$n.log" ] || { cat "pair$n.log" >&2; fail "pair,$n: the program does not compile without a warning"; }
  done
  echo "ok every twin pair's program compiles without a warning"
fi

# Options that do not go with them: refused before any work.
for bad in "--reproduce pair,1 --sweep" "--reproduce pair,1 --json" "--reproduce-dir d" \
           "--reproduce pair,1 --against x.json" "--reproduce-dir= --against x.json"; do
  status=0
  # shellcheck disable=SC2086 # the options, as words
  run "$report" $bad >bad.out 2>bad.err || status=$?
  [ "$status" -eq 2 ] && [ ! -s bad.out ] && [ ! -e d ] || fail "'$bad' is not refused, or leaves something"
  echo "ok refused '$bad': $(head -1 bad.err)"
done

# Bad cases: one line each, status 2, nothing printed.
for bad in "XRGB8888,per-pixel,ARGB,red,256" "XRGB8888,per-pixel,ARGB,mauve,1" \
           "XRGB8888,per-surface,ARGB,red,3" "XRGB8888,per-pixel,RGB565,red,3" \
           "XRGB8888,colour-key,RGB565,red,3" "XRGB8888,per-pixel,ARGB,red" "pair,9" \
           "pair,x" "XRGB8888" "RGBX9999,per-pixel,ARGB,red,1" \
           "ARGB8888,display format,plain,RGB565,red" "XRGB8888,per-pixel,ARGB,red,-1" \
           "XRGB8888,ARGB,per-pixel,red,3" "pair,1,2" "red,XRGB8888,per-pixel,ARGB,3"; do
  status=0
  run "$report" --reproduce "$bad" >bad.out 2>bad.err || status=$?
  [ "$status" -eq 2 ] || fail "--reproduce '$bad' exits $status, not 2"
  [ ! -s bad.out ] || fail "--reproduce '$bad' printed something"
  [ "$(wc -l <bad.err)" -le 2 ] || { cat bad.err >&2; fail "--reproduce '$bad' says more than one line"; }
  echo "ok refused '$bad': $(head -1 bad.err)"
done

[ "$size" = full ] || exit 0

# A comparison's reproducers, of a small sweep: the stored run is the same
# sweep with two cases' checksums altered, a sweep case's stored pixels and
# a family case's.
small=(--destination XRGB8888 --family colour-key --source RGB565 --jobs 1)
run "$report" --sweep --json "${small[@]}" >small.json || [ $? -eq 1 ]
jq -c --arg d XRGB8888 '
  (.cases[] | select(.destination == $d and .order == "ARGB" and .colour == [255,0,0] and .alpha == 7)
   | .checksums.stored) |= "00000000"
  | (.family_cases[] | select(.destination == $d and .conversion == "as made" and .source == "RGB565"
                              and .family == "colour-key" and .colour == [0,0,255])
     | .stored[0]) |= "00000000"' small.json >altered.json
reproduced() {
  local from=$1 against=$2 directory=$3 want=$4
  status=0
  run "$report" --run "$from" --against "$against" --reproduce-dir "$directory" >/dev/null || status=$?
  [ "$status" -eq 1 ] || fail "--reproduce-dir with --run $from exits $status, not 1"
  local programs=("$directory"/*.c)
  [ "${#programs[@]}" -eq 2 ] || fail "$directory holds ${#programs[@]} programs, not the 2 cases that differ"
  for program in "${programs[@]}"; do
    grep -q "^$(basename "$program")  [A-Z].*differ$" "$directory/README" ||
      fail "the README does not list $program on a line of its own"
    build "$program" "${program%.c}" 2>build.log || { cat build.log >&2; fail "$program does not build"; }
    ran=0
    run "${program%.c}" >"${program%.c}.out" || ran=$?
    [ "$ran" -eq "$want" ] || { cat "${program%.c}.out" >&2; fail "$program exits $ran, not $want"; }
  done
  echo "ok --reproduce-dir $directory: ${#programs[@]} programs, each exits $want"
}
# Made from this run against the altered one, a program shows the
# difference here; made the other way round, it finds this SDL equal to
# the stored run, as it would on the stored run's machine.
reproduced small.json altered.json against-altered 1
reproduced altered.json small.json against-this 0
# A twin pair's, of the ABGR twin whose composite is altered.
jq -c '.pairs[2].checksums.abgr.stored = "00000000"' pairs.json >altered-pairs.json
status=0
run "$report" --run pairs.json --against altered-pairs.json --reproduce-dir pairs >/dev/null || status=$?
[ "$status" -eq 1 ] || fail "--reproduce-dir of the twin pairs exits $status, not 1"
[ "$(ls pairs/*.c)" = pairs/pair-3.c ] || fail "the twin pairs' reproducers are not pair-3.c alone"
build pairs/pair-3.c pairs/pair-3 || fail "pair-3.c does not build"
ran=0
run pairs/pair-3 >pairs/out || ran=$?
[ "$ran" -eq 1 ] && grep -q 'checksums of the ABGR twin' pairs/out ||
  { cat pairs/out >&2; fail "pair-3.c does not show the ABGR twin unlike the stored run's"; }
echo "ok --reproduce-dir of the twin pairs"
grep -q '^FAULT' against-altered/sweep-screen32-ARGB-red-7.out ||
  fail "the program of the altered case does not say FAULT"
grep -q '00000000' against-altered/sweep-screen32-ARGB-red-7.c ||
  fail "the program of the altered case does not hold the stored run's checksum"

# Measured here, each case that gets a program is measured alone again, and
# gives what it gave in the whole sweep.
status=0
run "$report" --sweep "${small[@]}" --against altered.json --reproduce-dir measured >/dev/null ||
  status=$?
[ "$status" -eq 1 ] || fail "--reproduce-dir with a sweep measured here exits $status, not 1"
grep -q '^Each case was measured again alone' measured/README || fail "the README says nothing of the cases alone"
! grep -q 'no program' measured/README || { cat measured/README >&2; fail "a case gave otherwise alone"; }
cmp against-altered/sweep-screen32-ARGB-red-7.c measured/sweep-screen32-ARGB-red-7.c ||
  fail "the program of a case measured here differs from that of the same case stored"
echo "ok --reproduce-dir of a sweep measured here"

# A case that gives otherwise alone than in the whole sweep gets no
# program. The blit that a worker makes sixth from a keyed source draws one
# pixel otherwise (report_with_faults): in the sweep's one worker that is
# the blue RGB565 case's; alone, a case makes two keyed blits.
if [ -n "${REPORT_WITH_FAULTS:-}" ]; then
  status=0
  BLENDGRID_FAULT=SDL_UpperBlit:6:DRAWN run "$REPORT_WITH_FAULTS" --sweep "${small[@]}" \
    --against small.json --reproduce-dir not-alone >/dev/null || status=$?
  [ "$status" -eq 1 ] || fail "the sweep with a fault in its sixth keyed blit exits $status, not 1"
  grep -q '^family-screen32-colour-key-RGB565-blue-255  .*; no program: measured alone' not-alone/README ||
    { cat not-alone/README >&2; fail "the README does not say that the case gave otherwise alone"; }
  [ -z "$(ls not-alone/*.c 2>/dev/null)" ] || fail "a program was written of a case that gave otherwise alone"
  echo "ok a case that gives otherwise alone gets no program"
fi

# A stored run's strings reach a program only as text: in its comment,
# which they cannot end, nor make a trigraph in, nor join to the next line
# with a backslash, and in its string literals, which they cannot leave,
# nor make a trigraph in. Words that end in a backslash and in "??/" fill
# the machine and the SDL 2 version, so that lines of the comment end in
# them wherever it wraps.
jq -c '.sdl.architecture = "x*/ \"q\" \\ ??/ \n/* end" + ([range(18)] | map(" \\") | add)
    | .sdl.sdl2_version = ([range(16)] | map("??/") | join(" "))
    | .sdl.linked_version = "1.2.15\"); system(\"x"' \
  altered.json >hostile.json
for way in "--run small.json --against hostile.json" "--run hostile.json --against small.json"; do
  rm -rf hostile
  # shellcheck disable=SC2086 # the options, as words
  run "$report" $way --reproduce-dir hostile >/dev/null || [ $? -eq 1 ] || fail "$way fails"
  program=hostile/sweep-screen32-ARGB-red-7.c
  build "$program" hostile/program 2>build.log || { cat build.log >&2; fail "$way: $program does not build"; }
  [ ! -s build.log ] || { cat build.log >&2; fail "$way: $program builds with warnings"; }
  ! grep -n '\\$' "$program" || fail "$way: a line of $program ends in a backslash"
  ! grep -nF '??' "$program" || fail "$way: $program holds two question marks together"
  # Outside the comments, the string is in a literal, its quotes escaped.
  if cc -fpreprocessed -E "$program" | grep 'system(' | grep -vqF '\"); system(\"x'; then
    fail "$way: a stored string left its literal"
  fi
  run hostile/program >hostile/out || true
  if [[ "$way" == *"--against hostile.json" ]]; then
    grep -qF 'x*/ "q" \\ ??/ \n/* end \\ \\' hostile/out || { cat hostile/out >&2; fail "the stored string is not shown as text"; }
  fi
done
echo "ok a stored run's strings are escaped in the programs"
