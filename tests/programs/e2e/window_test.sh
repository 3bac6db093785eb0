#!/usr/bin/env bash
# End-to-end tests of the blendgrid window in a real X server, with real input
# from xdotool and a window manager's close request from wm_close.
#
#   window_test.sh CASE
#
# DISPLAY names the X server (a private Xvfb; the tests move its pointer).
# BLENDGRID, RENDER_HEADLESS and WM_CLOSE name the programs under test;
# SDL12_COMPAT_DIR, where set, the directory of the SDL2-based SDL 1.2.
set -euo pipefail

: "${BLENDGRID:?}" "${RENDER_HEADLESS:?}" "${WM_CLOSE:?}"
if [ -z "${DISPLAY:-}" ]; then
  echo "SKIP: no DISPLAY to open the window on"
  exit 77
fi

work=$(mktemp -d)
pid=""
# A window program that a failed case leaves running is asked to end, and
# killed if it has not within a few seconds: one whose connection to the X
# server has gone wrong may never answer.
cleanup() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

legend=$'Left - RGBA\nRight - ABGR\nTop - Solid\nBottom - Transparent'

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }
between() { awk -v x="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(x >= lo && x <= hi) }'; }

# WINDOW_MALLOC_PERTURB, where set, is the window program's MALLOC_PERTURB_
# alone: the headless reference keeps a fresh heap.
start() {
  MALLOC_PERTURB_=${WINDOW_MALLOC_PERTURB:-} "$BLENDGRID" "$@" >"$work/out" 2>"$work/err" &
  pid=$!
}

# Returns as soon as the legend has arrived, so the caller can look at the
# window at that very moment.
wait_for_legend() {
  local deadline=$((SECONDS + 30))
  until [ -s "$work/out" ]; do
    kill -0 "$pid" 2>/dev/null || fail "blendgrid ended before writing the legend: $(cat "$work/err")"
    [ "$SECONDS" -lt "$deadline" ] || fail "no legend after 30 s"
    sleep 0.01
  done
}

window_of_program() {
  timeout 10 xdotool search --sync --pid "$pid" | head -n 1
}

# The screen as the X server holds it; the pointer is not part of it.
screenshot() { xwd -silent -id "$1" | convert xwd:- -alpha off "$2"; }
differing_pixels() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

# The pointer inside the window, so that the key presses go to it, then time
# for the events of the window's start and the pointer's entry to be taken
# from the queue one per second; half a turn more, so that what follows
# lands in the middle of a turn rather than at its edge.
point_into_and_settle() {
  xdotool mousemove --window "$1" 200 200
  sleep 5.5
}

# Waits at most $1 seconds for blendgrid to end by itself. Its exit status
# after a normal end carries no meaning, so it is not looked at.
wait_for_exit() {
  local started
  started=$(now)
  while kill -0 "$pid" 2>/dev/null; do
    between "$(since "$started")" 0 "$1" || fail "blendgrid did not end within $1 s"
    sleep 0.01
  done
  wait "$pid" || true
  pid=""
}

# The legend arrives once; at that moment the window already shows exactly
# what the pattern draws on the offscreen driver.
check_window_against_headless_render() {
  "$RENDER_HEADLESS" "$work/headless.bmp"
  convert "$work/headless.bmp" -alpha off "$work/headless.png"
  start "$@"
  wait_for_legend
  local window
  window=$(window_of_program)
  screenshot "$window" "$work/window.png"
  [ "$(identify -format '%wx%h' "$work/window.png")" = "400x400" ] ||
    fail "window is $(identify -format '%wx%h' "$work/window.png"), not 400x400"
  local diff
  diff=$(differing_pixels "$work/window.png" "$work/headless.png")
  if [ "$diff" != "0" ]; then
    cp "$work/window.png" "$work/headless.png" "${TMPDIR:-/tmp}/" || true
    fail "$diff pixels of the window differ from the headless render (copies in ${TMPDIR:-/tmp})"
  fi
  point_into_and_settle "$window"
  xdotool key q
  wait_for_exit 15
  [ "$(cat "$work/out")" = "$legend" ] || fail "standard output was: $(cat "$work/out")"
  [ "$(wc -l <"$work/out")" -eq 4 ] || fail "legend not written exactly once"
  [ ! -s "$work/err" ] || fail "standard error: $(cat "$work/err")"
}

# blendgrid up, with the pointer in its window and its queue empty; sets
# window.
start_and_settle() {
  start
  wait_for_legend
  window=$(window_of_program)
  point_into_and_settle "$window"
}

# An ending event taken by the next poll ends the program one sleep later:
# 1 to 2 s after it was sent, about 1.5 s, as the settling leaves the event in
# the middle of a turn. The check accepts 0.95 to 3.5 s. Below: no end before
# the sleep that follows the poll, less 0.05 s for the clocks' rounding.
# Above: 1.5 s more for a slow or loaded machine, a sanitizer build among them,
# where xdotool starts and the program ends more slowly; that also lets
# through one turn lost to an event that reached the queue late (focus, the
# pointer crossing), which this check cannot tell from a slow machine.
check_ends_about_a_second_after() {
  local t0 took
  start_and_settle
  t0=$(now)
  "$@"
  wait_for_exit 15
  took=$(since "$t0")
  between "$took" 0.95 3.5 || fail "ended $took s after the event, not 0.95 to 3.5"
  echo "ended $took s after the event"
}

press_key() { xdotool key --clearmodifiers space; }
close_window() { "$WM_CLOSE" "$window"; }

case_window_matches_headless_render() { check_window_against_headless_render; }
case_arguments_change_nothing() { check_window_against_headless_render --help -x "two words" 7; }
# On the SDL2-based SDL a new video mode holds whatever the heap gives it;
# MALLOC_PERTURB_ makes the window's heap give what a used heap would, so the
# gaps between the stripes are black only if the window clears them. The
# reference is drawn on the same SDL, with a fresh heap.
# It runs in an X server of its own: SDL 2 leaves the keyboard focus on no
# window when its window goes, and the next test's key presses would go
# nowhere. Under the sanitizers it looks for no leaks: SDL 2 is built without
# frame pointers, so only the slow unwinder sees enough of a stack to match
# the suppressions, and under it the window takes a minute to start; the
# other cases and the report's tests look for leaks.
case_window_on_sdl2_based_with_a_used_heap() {
  if [ -z "${SDL12_COMPAT_DIR:-}" ]; then
    echo "SKIP: the SDL2-based SDL 1.2 (libsdl1.2-compat) is not installed"
    exit 77
  fi
  "$(dirname "$0")/../../../scripts/with-xvfb.sh" \
    env LD_LIBRARY_PATH="$SDL12_COMPAT_DIR" WINDOW_MALLOC_PERTURB=85 \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    bash "$0" window_matches_headless_render
}
case_key_press_ends() { check_ends_about_a_second_after press_key; }
case_window_close_ends() { check_ends_about_a_second_after close_window; }

# Three clicks (six button events) and two moves queued ahead of the key
# press: none of them ends the program, and each costs one more second.
case_queued_events_each_cost_a_second() {
  local t0 took
  start_and_settle
  t0=$(now)
  xdotool click --repeat 3 --delay 30 1
  xdotool mousemove_relative 10 10
  xdotool mousemove_relative 10 10
  xdotool key space
  sleep 8.5
  kill -0 "$pid" 2>/dev/null || fail "ended $(since "$t0") s after clicks and moves, before their 8 s"
  wait_for_exit 15
  took=$(since "$t0")
  between "$took" 8.95 11.5 || fail "ended $took s after 8 queued events and a key press, not 9 to 10"
  echo "ended $took s after 8 queued events and a key press"
}

# With standard output closed the legend is lost, not written into the
# connection to the X server, which would otherwise have taken descriptor 1:
# the window shows the image and ends on a key press, and says nothing.
case_closed_stdout_changes_nothing_else() {
  "$RENDER_HEADLESS" "$work/headless.bmp"
  convert "$work/headless.bmp" -alpha off "$work/headless.png"
  "$BLENDGRID" >&- 2>"$work/err" &
  pid=$!
  window=$(window_of_program)
  [ -n "$window" ] || fail "no window: $(cat "$work/err")"
  point_into_and_settle "$window"
  screenshot "$window" "$work/window.png"
  local diff
  diff=$(differing_pixels "$work/window.png" "$work/headless.png")
  [ "$diff" = "0" ] || fail "$diff pixels of the window differ from the headless render"
  xdotool key q
  wait_for_exit 15
  [ ! -s "$work/err" ] || fail "standard error: $(cat "$work/err")"
}

# The same on the SDL2-based SDL, in an X server of its own as above.
case_closed_stdout_on_sdl2_based() {
  if [ -z "${SDL12_COMPAT_DIR:-}" ]; then
    echo "SKIP: the SDL2-based SDL 1.2 (libsdl1.2-compat) is not installed"
    exit 77
  fi
  "$(dirname "$0")/../../../scripts/with-xvfb.sh" \
    env LD_LIBRARY_PATH="$SDL12_COMPAT_DIR" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    bash "$0" closed_stdout_changes_nothing_else
}

# A display number at which no X server listens.
dead_display() {
  local n
  for n in $(seq 90 199); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { echo ":$n"; return; }
  done
  fail "no free display number"
}

# Runs blendgrid with the environment changed as $1 says (env's arguments:
# -u NAME, NAME=VALUE), on the SDL 1.2 of directory $2 (the classic one where
# empty), with no input; sets status, and leaves its output in $work. Under
# the sanitizers the SDL2-based rows look for no leaks, as in the cases above.
run_without_window() {
  local leaks=1
  [ -z "$2" ] || leaks=0
  status=0
  # shellcheck disable=SC2086
  timeout 20 env $1 LD_LIBRARY_PATH="$2" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=$leaks" \
    "$BLENDGRID" </dev/null >"$work/out" 2>"$work/err" || status=$?
}

# Each row of the video failures: exit status $2, nothing on standard
# output, one line on standard error that matches $3.
check_video_failure_row() {
  local row=$1 expected=$2 message=$3
  [ "$status" -eq "$expected" ] || fail "$row: exit status $status, not $expected: $(cat "$work/err")"
  [ ! -s "$work/out" ] || fail "$row: standard output: $(head -c 200 "$work/out")"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$row: standard error: $(cat "$work/err")"
  grep -q -E "$message" "$work/err" || fail "$row: message: $(cat "$work/err")"
  echo "$row: $(cat "$work/err")"
}

implementations=("")
[ -z "${SDL12_COMPAT_DIR:-}" ] || implementations+=("$SDL12_COMPAT_DIR")

# No display, or one at which nobody answers, whether the X11 driver is
# blendgrid's choice or SDL_VIDEODRIVER's: one line that says so, exit
# status 3 (make run's cue to write the report instead), no legend and no
# hang, on every SDL 1.2 installed. Left to itself SDL would draw in the
# terminal or wait for a display for ever.
case_no_display_exits_3() {
  local dead libraries how
  dead=$(dead_display)
  for libraries in "${implementations[@]}"; do
    for how in "-u SDL_VIDEODRIVER -u DISPLAY" "-u SDL_VIDEODRIVER DISPLAY=$dead" \
               "-u DISPLAY SDL_VIDEODRIVER=x11" "SDL_VIDEODRIVER=X11 DISPLAY=$dead"; do
      run_without_window "$how" "$libraries"
      check_video_failure_row "$how${libraries:+ on $libraries}" 3 \
        '^blendgrid: SDL_Init failed: .+ \((DISPLAY is not set|no X display answers at :[0-9]+)\)$'
    done
  done
}

# Video that cannot start for another reason, a driver that is not there,
# with the X server answering or with no display at all: one line naming
# what failed, and not a missing display, exit status 1 (which make run
# passes on), no legend and no hang, on every SDL 1.2 installed.
case_video_failure_exits_1() {
  local libraries how
  for libraries in "${implementations[@]}"; do
    for how in "SDL_VIDEODRIVER=no_such_driver" "-u DISPLAY SDL_VIDEODRIVER=no_such_driver"; do
      run_without_window "$how" "$libraries"
      check_video_failure_row "$how${libraries:+ on $libraries}" 1 \
        '^blendgrid: SDL_Init failed: [^()]+$'
    done
  done
}

case_name=${1:?usage: window_test.sh CASE}
declare -F "case_$case_name" >/dev/null || fail "no such case: $case_name"
"case_$case_name"
echo "PASS: $case_name"
