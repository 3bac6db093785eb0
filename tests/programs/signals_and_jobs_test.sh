#!/usr/bin/env bash
# blendgrid-report stopped by a signal, and its sweep's workers under the
# limits of open files and of processes, through the real program. A signal
# that ends the process (SIGPIPE from a reader that has gone, SIGXFSZ over
# the file size limit, SIGALRM, a stack overflow) removes the temporary
# files, and the process dies of it; SIGPIPE ignored makes the report's
# write fail in one line instead. The workers share one pipe, so that the
# limit of open files does not limit them; a worker that cannot start fails
# the run at once, at a small part of what measuring costs. Each row says
# the exit status, what is on standard error and standard output, and that
# the directory holds keep.png as it was and nothing else: no image written,
# no .blendgrid-* file left.
#
#   signals_and_jobs_test.sh BLENDGRID-REPORT REPORT-WITH-FAULTS
#
# SANITIZED=1 in the environment says that the programs are built with the
# sanitizers, whose own reports and descriptors some rows allow for.
set -uo pipefail
# The system's messages, and the decimal point of the times, as checked.
export LC_ALL=C
# The rows run in directories of their own.
report=$(realpath "$1")
with_faults=$(realpath "$2")
sanitized=${SANITIZED:-0}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The rows that run as another user reach the program through this.
chmod 755 "$scratch"
# A fault dumps no core into the directories checked.
ulimit -c 0

passed=0
failed=0
skipped=0
fail() {
  echo "FAIL: $*" >&2
  failed=$((failed + 1))
}

# The runs that write images: the sweep of one destination, and the twin
# report, each printed as JSON after --image keep.png (the file there) and
# a picture (a new file) are written; the files are put in place only once
# the report is out.
sweep_and_images=(--sweep --json --destination RGB565 --family plain --source RGB565 --jobs 4 --image keep.png --sweep-image sweep.png)
twins_and_images=(--json --image keep.png --diff-image twins.png)
# The sweep of the rows that only measure, and what it prints, measured
# here in 4 workers; its CPU time, workers included, is the cost of
# measuring one destination of the nine.
sweep=(--sweep --json --destination RGB565 --family plain --source RGB565)
TIMEFORMAT='%R %U %S'
{ time "$report" "${sweep[@]}" --jobs 4 >"$scratch/reference.json" 2>"$scratch/reference.err"; } 2>"$scratch/reference.time"
reference_status=$?
if [[ $reference_status -gt 1 || ! -s $scratch/reference.json ]]; then
  echo "FAIL: the reference sweep exited $reference_status: $(<"$scratch/reference.err")" >&2
  exit 1
fi
read -r _ user system <"$scratch/reference.time"
reference_cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')
head -c 100 "$scratch/reference.json" >"$scratch/reference.head"
# What "fast" allows, in seconds: far below the 2 s (plain) or 14 s
# (sanitizers) that the whole sweep takes on two idle cores, and ample for
# the 0.02 s or 0.1 s that failing takes there (0.06 s or 0.23 s with the
# two cores loaded twice over).
if [[ $sanitized == 1 ]]; then fast=5; else fast=1; fi

# The runners: each runs the program once, in the current directory, with
# standard output in $out and standard error in $err, and returns its exit
# status as a shell gives it (128 + the signal that killed it). One that
# checks more writes what it found wrong to $problems, a line each.

# The reader reads 100 bytes of the JSON and goes; the rest cannot be
# written.
through_head() {
  env --default-signal=PIPE "$report" "${sweep_and_images[@]}" 2>"$err" | head -c 100 >"$out"
  return "${PIPESTATUS[0]}"
}

# Waits, with SIGPIPE ignored, until the pipe's reader has gone: a write
# fails then, and not before.
until_reader_gone() {
  trap '' PIPE
  while printf x 2>/dev/null; do :; done
}

# into_gone_reader SIGNAL-OPTION ARGS...: the program, with SIGPIPE as the
# option of env sets it, writing into a pipe whose reader has gone before
# the program writes.
into_gone_reader() {
  local signal=$1
  shift
  (until_reader_gone && exec env "$signal" "$report" "$@" 2>"$err") | true
  local status=${PIPESTATUS[0]}
  : >"$out"
  return "$status"
}
through_true() { into_gone_reader --default-signal=PIPE "${sweep_and_images[@]}"; }
# The same, with SIGPIPE ignored from the start.
ignoring_sigpipe() { into_gone_reader --ignore-signal=PIPE "${twins_and_images[@]}"; }

# 8 KiB: the image (4 KiB) is written whole, and the twins' picture (19
# KiB) stops at that size.
over_file_size_limit() {
  (ulimit -f 8 && exec env --default-signal=XFSZ "$report" "${twins_and_images[@]}" >"$out" 2>"$err")
}

# The signal comes as the second image is being written, while the first
# waits complete, SDL running: the classic SDL ignores SIGALRM from its
# start on, unless the program has taken it first.
alarm_while_writing() {
  BLENDGRID_FAULT=fsync:2:ALRM env --default-signal=ALRM "$with_faults" "${twins_and_images[@]}" \
    >"$out" 2>"$err"
}

overflow_while_writing() {
  BLENDGRID_FAULT=fsync:2:OVERFLOW "$with_faults" "${twins_and_images[@]}" >"$out" 2>"$err"
}

# Under a limit of N open files, with only the standard streams open.
with_open_files() {
  local limit=$1
  shift
  bash -c 'for fd in /proc/self/fd/*; do fd=${fd##*/}; ((fd > 2)) && eval "exec $fd<&-"; done
           ulimit -n '"$limit"' && exec "$0" "$@"' "$report" "$@" >"$out" 2>"$err"
}

jobs_1024_with_1024_files() { with_open_files 1024 "${sweep[@]}" --jobs 1024; }

# The standard streams and one pipe.
jobs_64_with_5_files() { with_open_files 5 "${sweep[@]}" --jobs 64; }

# Not even the one pipe.
jobs_with_4_files() { with_open_files 4 "${sweep[@]}" --jobs 4; }

# RLIMIT_NPROC spares root, so the program runs as a user that has no other
# process: it, 6 workers, and the 7th cannot start. The destinations'
# probes, 5 at most at once, have ended by then on the classic SDL; the
# SDL2-based one's start threads, which the limit counts too, so there a
# probe may be what cannot start. Either way the run fails at once.
stranger=54321
while awk '/^Uid:/ { print $2 }' /proc/[0-9]*/status 2>/dev/null | grep -qx "$stranger"; do
  stranger=$((stranger + 1))
done
as_stranger() { setpriv --reuid="$stranger" --regid="$stranger" --clear-groups -- "$@"; }
# That user may not reach the build tree (under a home of mode 700): it
# runs a copy of the program, in the scratch directory.
mkdir "$scratch/bin"
cp "$report" "$scratch/bin/blendgrid-report"
chmod 755 "$scratch/bin"
jobs_over_process_limit() {
  as_stranger \
    prlimit --nproc=7 -- "$scratch/bin/blendgrid-report" --sweep --json --family plain --jobs 8 >"$out" 2>"$err"
}

# The processes that PID has started.
children_of() { cat /proc/"$1"/task/*/children 2>/dev/null || true; }

# Whether process PID is stopped: its state, after the name in parentheses.
is_stopped() { [[ $(sed 's/.*) //' /proc/"$1"/stat 2>/dev/null) == T* ]]; }

# In the build with faults, each of the 4 workers stops itself at its 50th
# surface, as if its work never ended (the probes make fewer), and then the
# second of them is killed, as the kernel kills a process when memory runs
# out. The run fails at once, within $fast s of the kill, naming that
# worker, and the others are killed and reaped with it. A run that waited
# for the others would never end: a minute stops it.
worker_killed_while_others_work() {
  BLENDGRID_FAULT=SDL_CreateRGBSurface:50:STOP timeout -s KILL 60 \
    "$with_faults" "${sweep_and_images[@]}" >"$out" 2>"$err" &
  local timer=$! workers=() report w
  for _ in $(seq 1200); do
    workers=()
    for report in $(children_of "$timer"); do
      for w in $(children_of "$report"); do
        is_stopped "$w" && workers+=("$w")
      done
    done
    ((${#workers[@]} == 4)) && break
    sleep 0.05
  done
  if ((${#workers[@]} != 4)); then
    echo "the 4 workers did not stop" >>"$problems"
  else
    # In the order they were started.
    mapfile -t workers < <(printf '%s\n' "${workers[@]}" | sort -n)
    kill -KILL "${workers[1]}"
  fi
  local killed=$EPOCHREALTIME
  wait "$timer"
  local status=$?
  local took
  took=$(awk -v from="$killed" -v to="$EPOCHREALTIME" 'BEGIN { print to - from }')
  awk -v t="$took" -v f="$fast" 'BEGIN { exit !(t < f) }' ||
    echo "ended $took s after the worker was killed, not within $fast s" >>"$problems"
  for w in "${workers[@]}"; do
    [[ ! -e /proc/$w ]] || echo "left worker $w behind" >>"$problems"
  done
  return "$status"
}

# name | runner | exit status | standard error: none, line:TEXT (that one
# line), like:PATTERN (one line that the shell pattern matches), or report:TEXT (a sanitizer's report, which contains it) | standard
# output: none, reference (the reference's JSON) or head (its first 100
# bytes) | cost: fast (within $fast seconds, and less CPU time than
# measuring one destination), or -
if [[ $sanitized == 1 ]]; then
  overflow='1|report:AddressSanitizer: stack-overflow'
else
  overflow='139|none'
fi
cannot_start="blendgrid-report: cannot start the *"
rows=(
  "SIGPIPE through head -c 100|through_head|141|none|head|-"
  "SIGPIPE through true|through_true|141|none|none|-"
  "SIGPIPE ignored|ignoring_sigpipe|2|line:blendgrid-report: cannot write the report: Broken pipe|none|-"
  "SIGXFSZ under ulimit -f 8|over_file_size_limit|153|none|none|-"
  "SIGALRM while writing|alarm_while_writing|142|none|none|-"
  "a stack overflow while writing|overflow_while_writing|$overflow|none|-"
  "--jobs 1024 under ulimit -n 1024|jobs_1024_with_1024_files|$reference_status|none|reference|-"
  "--jobs 64 under ulimit -n 5|jobs_64_with_5_files|$reference_status|none|reference|-"
  "--jobs 4 under ulimit -n 4|jobs_with_4_files|2|line:blendgrid-report: cannot start the probe of the 16-bit screen: Too many open files|none|-"
  "--jobs 8 under prlimit --nproc=7|jobs_over_process_limit|2|like:$cannot_start: Resource temporarily unavailable|none|fast"
  "a worker killed while the others work|worker_killed_while_others_work|2|line:blendgrid-report: the sweep's worker 2 of 4 was killed by signal 9 (Killed)|none|-"
)

# Why a row cannot run here, if it cannot.
cannot_run() {
  case $1 in
    jobs_with_4_files | jobs_64_with_5_files)
      # UBSan's check of a type, through fmt's buffers, needs descriptors of
      # its own, and reports a false "invalid vptr" with too few.
      [[ $sanitized != 1 ]] || echo "the sanitizers need descriptors of their own"
      ;;
    jobs_over_process_limit)
      if [[ $(id -u) -ne 0 ]]; then
        echo "only root can run the program as a user of its own"
      elif ! as_stranger "$scratch/bin/blendgrid-report" --version >/dev/null 2>&1; then
        echo "setpriv cannot run the program as another user here"
      fi
      ;;
  esac
}

for row in "${rows[@]}"; do
  IFS='|' read -r name runner want_status want_err want_out cost <<<"$row"
  why=$(cannot_run "$runner")
  if [[ -n $why ]]; then
    echo "SKIP: $name: $why"
    skipped=$((skipped + 1))
    continue
  fi
  dir=$scratch/$runner
  mkdir "$dir"
  echo precious >"$dir/keep.png"
  out=$scratch/$runner.out err=$scratch/$runner.err problems=$scratch/$runner.problems
  { time (cd "$dir" && "$runner"); } 2>"$scratch/$runner.time"
  status=$?
  read -r wall user_cpu system_cpu < <(tail -n 1 "$scratch/$runner.time")
  text=$(head -c 2000 "$err")
  before=$failed

  if [[ -s $problems ]]; then
    while read -r problem; do fail "$name: $problem"; done <"$problems"
  fi

  [[ $status == "$want_status" ]] || fail "$name: exit status $status, not $want_status: $text"
  case $want_err in
    none) [[ ! -s $err ]] || fail "$name: said: $text" ;;
    line:* | like:*)
      if [[ $(wc -l <"$err") -ne 1 || -n $(tail -c 1 "$err") ]]; then
        fail "$name: standard error is not one line: $text"
      elif [[ $want_err == line:* && $text != "${want_err#line:}" ]]; then
        fail "$name: said \"$text\", not \"${want_err#line:}\""
      elif [[ $want_err == like:* && $text != ${want_err#like:} ]]; then
        fail "$name: said \"$text\", not a line like \"${want_err#like:}\""
      fi
      ;;
    report:*) [[ $text == *"${want_err#report:}"* ]] || fail "$name: no \"${want_err#report:}\": $text" ;;
  esac
  case $want_out in
    none) [[ ! -s $out ]] || fail "$name: printed: $(head -c 200 "$out")" ;;
    reference) cmp -s "$out" "$scratch/reference.json" || fail "$name: printed other than --jobs 4" ;;
    head) cmp -s "$out" "$scratch/reference.head" || fail "$name: head got other than the JSON's start" ;;
  esac
  left=$(cd "$dir" && ls -A | tr '\n' ' ')
  [[ $left == "keep.png " ]] || fail "$name: left $left"
  echo precious | cmp -s - "$dir/keep.png" || fail "$name: changed keep.png"
  if [[ $cost == fast ]]; then
    cpu=$(awk -v u="$user_cpu" -v s="$system_cpu" 'BEGIN { print u + s }')
    awk -v w="$wall" -v f="$fast" 'BEGIN { exit !(w < f) }' ||
      fail "$name: took $wall s, not under $fast s"
    awk -v c="$cpu" -v r="$reference_cpu" 'BEGIN { exit !(c < r) }' ||
      fail "$name: cost $cpu s of CPU, not under the $reference_cpu s of measuring one destination"
    echo "$name: failed in $wall s, $cpu s of CPU (one destination measured: $reference_cpu s)"
  fi
  if [[ $failed -eq $before ]]; then
    echo "ok: $name, in $wall s"
    passed=$((passed + 1))
  fi
done

echo "$passed passed, $failed failed, $skipped skipped"
[[ $failed -eq 0 ]]
