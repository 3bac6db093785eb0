#!/usr/bin/env bash
# The platform scripts and the Makefile's cross targets take an ARCH only
# when it is the first field of a row of platforms/platforms.txt, whole:
# anything else is refused in one line that names it, before apt-get is
# called (apt-get reads "g++-" as "remove g++"), and nothing is run or made.
# install-deps.sh gives apt-get whole package names only. The sysroots are
# found without HOME, from the password database, or the one line says what
# to set. sdl12-compat.sh finds the SDL2-based SDL 1.2 where a platform's
# root keeps it, and only there. The compare script skips, in one line, a
# platform whose programs cannot run. make fuzz and fuzz/run.sh refuse a
# time or a number of processes that is not a plain whole number, and
# run.sh, ended by a signal, leaves no process of the fuzzer's nor any of
# their temporary files. The pages' scripts say in one line, exit status
# 2, that no chromium is on PATH, before they start any work.
#
# apt-get, sudo, dpkg-query (nothing installed), debootstrap, dpkg-deb,
# getent, the emulator, cmake and the fuzzer are stubs: nothing is
# installed, downloaded or built, and no real sysroot or home is touched.
#
#   platform_scripts_test.sh SOURCE-DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)

fail() { echo "FAIL: $*" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
host=$(dpkg --print-architecture)

stubs=$tmp/stubs
mkdir "$stubs"
calls=$tmp/calls
: >"$calls"
# stub NAME BODY: a program NAME on the stubbed PATH that notes its
# arguments in $calls, then runs BODY.
stub() {
  printf '#!/bin/bash\necho "%s $*" >>"%s"\n%s\n' "$1" "$calls" "$2" >"$stubs/$1"
  chmod +x "$stubs/$1"
}
stub apt-get ''
stub sudo 'exec "$@"'
stub dpkg-query 'exit 1'
# The first stage leaves one package in the archive; dpkg-deb unpacks it
# into nothing.
stub debootstrap 'args=("$@"); mkdir -p "${args[-2]}/var/cache/apt/archives"; : >"${args[-2]}/var/cache/apt/archives/fake.deb"'
stub dpkg-deb 'exec tar -cf - -T /dev/null'
stub getent 'echo "blendgrid:x:$(id -u):$(id -g)::'"$tmp"'/home:/bin/sh"'
export PATH=$stubs:$PATH
export BLENDGRID_DEBIAN_MIRROR=http://deb.invalid/debian
export BLENDGRID_SYSROOTS=$tmp/sysroots

# expect_refused WHAT PATTERN COMMAND...: COMMAND exits non-zero, prints
# nothing on standard output, and says on standard error one line (make's
# own "*** ... Error" line aside) that holds PATTERN.
expect_refused() {
  local what=$1 pattern=$2 status=0
  shift 2
  "$@" >"$tmp/stdout" 2>"$tmp/stderr" || status=$?
  local said
  said=$(grep -Ev '^make(\[[0-9]+\])?: \*\*\* ' "$tmp/stderr" || true)
  [ "$status" -ne 0 ] || fail "$what was not refused"
  [ ! -s "$tmp/stdout" ] || fail "$what printed: $(cat "$tmp/stdout")"
  [ "$(grep -c . <<<"$said")" -eq 1 ] || fail "$what said, not in one line:"$'\n'"$(cat "$tmp/stderr")"
  grep -qF -- "$pattern" <<<"$said" || fail "$what said: $said"$'\n'"not: $pattern"
  refused=$status
}

# make as a person runs it, not as the make that runs ctest has it set up.
run_make() {
  env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u MAKEOVERRIDES -u ARCH \
    make -C "$source_dir" --no-print-directory "$@"
}

cat >"$tmp/mark" <<EOF
#!/bin/sh
touch "$tmp/ran"
EOF
chmod +x "$tmp/mark"

# Not a row: empty, options where an ARCH is wanted, two words, part of a
# name, a pattern, and a name spelt with an escape that awk -v would read.
bad=('' --list -x 'a b' s390 390x 's.90x' 's390x.*' 's39\060x' 'amd64 s390x')
for arch in "${bad[@]}"; do
  row="no platform '$arch'"
  for target in cross test-cross; do
    expect_refused "make $target ARCH='$arch'" "make $target: ARCH: $row" run_make "$target" "ARCH=$arch"
  done
  expect_refused "install-deps.sh cross-$arch" "install-deps.sh: cross-$arch: $row" \
    "$source_dir/scripts/install-deps.sh" "cross-$arch"
  expect_refused "platform.sh -- '$arch'" "$row" "$source_dir/platforms/platform.sh" -- "$arch"
  expect_refused "sysroot.sh '$arch'" "$row" "$source_dir/platforms/sysroot.sh" "$arch"
  expect_refused "run-on.sh '$arch'" "$row" "$source_dir/platforms/run-on.sh" "$arch" / "$tmp/mark"
  expect_refused "sdl12-compat.sh -- '$arch'" "$row" "$source_dir/platforms/sdl12-compat.sh" -- "$arch"
done
# Without ARCH at all, and with the options that platform.sh has.
for target in cross test-cross; do
  expect_refused "make $target" "make $target: ARCH: no platform ''" run_make "$target"
done
expect_refused "platform.sh --list runs" "unknown option '--list'" "$source_dir/platforms/platform.sh" --list runs
expect_refused "platform.sh -x" "unknown option '-x'" "$source_dir/platforms/platform.sh" -x
[ ! -e "$tmp/ran" ] || fail "run-on.sh ran a program for a platform that has no row"
[ ! -e "$BLENDGRID_SYSROOTS" ] || fail "sysroot.sh made $(ls "$BLENDGRID_SYSROOTS") for a platform that has no row"
[ ! -s "$calls" ] || fail "a refused ARCH reached: $(cat "$calls")"

# --list alone still lists, and a row is found by its name.
[ "$("$source_dir/platforms/platform.sh" --list | grep -c .)" -eq "$(grep -Ecv '^(#|$)' "$source_dir/platforms/platforms.txt")" ] ||
  fail "platform.sh --list does not list every row"
[ "$("$source_dir/platforms/platform.sh" -- s390x compiler)" = s390x-linux-gnu ] || fail "platform.sh -- s390x compiler"
[ "$("$source_dir/platforms/platform.sh" -- i386 baseline)" = yes ] || fail "platform.sh -- i386 baseline"

# A row whose compiler would make no package name: install-deps.sh refuses
# the name itself, whatever the table says.
mkdir -p "$tmp/tree/scripts" "$tmp/tree/platforms"
cp "$source_dir/scripts/install-deps.sh" "$source_dir/scripts/packages.txt" "$tmp/tree/scripts/"
cp "$source_dir/platforms/platform.sh" "$source_dir/platforms/platforms.txt" "$tmp/tree/platforms/"
echo "broken  broken-linux-gnu  broken-  broken  native  as-is  no" >>"$tmp/tree/platforms/platforms.txt"
# A row short of a field is none.
echo "short  short-linux-gnu  short  short  native  as-is" >>"$tmp/tree/platforms/platforms.txt"
expect_refused "platform.sh -- short" "no platform 'short'" "$tmp/tree/platforms/platform.sh" -- short
expect_refused "install-deps.sh cross-broken" "install-deps.sh: cross-broken: 'g++-broken-' is not a Debian package name" \
  "$tmp/tree/scripts/install-deps.sh" cross-broken
[ ! -s "$calls" ] || fail "a package name that is none reached: $(cat "$calls")"

# A row that is one reaches apt-get, with its compiler's package: the stubs
# are the ones called.
good=s390x
[ "$host" != s390x ] || good=arm64
compiler=$("$source_dir/platforms/platform.sh" -- "$good" compiler)
"$source_dir/scripts/install-deps.sh" "cross-$good" >"$tmp/stdout" 2>"$tmp/stderr" ||
  fail "install-deps.sh cross-$good exited $?: $(cat "$tmp/stderr")"
grep -Eq "^apt-get install -y --no-install-recommends (.* )?g\+\+-$compiler( |$)" "$calls" ||
  fail "install-deps.sh cross-$good did not install g++-$compiler: $(cat "$calls")"
: >"$calls"

# Without HOME and XDG_CACHE_HOME the sysroots are under the home that the
# password database gives; made once, then found.
no_home=(env -u HOME -u XDG_CACHE_HOME -u BLENDGRID_SYSROOTS)
expected=$tmp/home/.cache/blendgrid/sysroot-$good
for time in first second; do
  path=$("${no_home[@]}" "$source_dir/platforms/sysroot.sh" "$good" 2>"$tmp/stderr") ||
    fail "sysroot.sh $good without HOME, the $time time, exited $?: $(cat "$tmp/stderr")"
  [ "$path" = "$expected" ] || fail "sysroot.sh $good without HOME printed '$path', not $expected"
  [ -f "$expected/.blendgrid-sysroot" ] || fail "sysroot.sh $good made no stamped sysroot in $expected"
done
[ "$(grep -c "^debootstrap .*--arch=$good " "$calls")" -eq 1 ] ||
  fail "debootstrap was not called once for $good: $(cat "$calls")"
# Nor a home there: the one line says what to set, and nothing is made.
stub getent 'exit 2'
expect_refused "sysroot.sh $good without a home" "set BLENDGRID_SYSROOTS or HOME" \
  "${no_home[@]}" "$source_dir/platforms/sysroot.sh" "$good"
expect_refused "sysroot.sh --remove without a home" "set BLENDGRID_SYSROOTS or HOME" \
  "${no_home[@]}" "$source_dir/platforms/sysroot.sh" --remove
[ -d "$expected" ] || fail "sysroot.sh --remove without a home removed $expected"

# The SDL2-based SDL 1.2 is found in a root that holds its library, as
# the platform sees it, and nowhere else: not in the directory alone, not
# through a link to nothing, not in another platform's directory.
sdl12_compat=$source_dir/platforms/sdl12-compat.sh
good_triplet=$("$source_dir/platforms/platform.sh" -- "$good" triplet)
host_triplet=$("$source_dir/platforms/platform.sh" -- "$host" triplet)
roots=$tmp/roots
mkdir -p "$roots"/{with,directory-only,dangling,host-only,"with a space"}/usr/lib/"$good_triplet"/sdl12-compat \
  "$roots/host-only/usr/lib/$host_triplet/sdl12-compat"
for root in with "with a space"; do
  : >"$roots/$root/usr/lib/$good_triplet/sdl12-compat/libSDL-1.2.so.1.2.60"
  ln -s libSDL-1.2.so.1.2.60 "$roots/$root/usr/lib/$good_triplet/sdl12-compat/libSDL-1.2.so.0"
done
ln -s libSDL-1.2.so.1.2.60 "$roots/dangling/usr/lib/$good_triplet/sdl12-compat/libSDL-1.2.so.0"
: >"$roots/host-only/usr/lib/$host_triplet/sdl12-compat/libSDL-1.2.so.0"
# ROOT (under $roots)|ARCH (empty: this machine's)|what it prints
sdl12_cases=(
  "with|$good|/usr/lib/$good_triplet/sdl12-compat"
  "with/|$good|/usr/lib/$good_triplet/sdl12-compat"
  "with a space|$good|/usr/lib/$good_triplet/sdl12-compat"
  "directory-only|$good|"
  "dangling|$good|"
  "nowhere|$good|"
  "host-only|$good|"
  "host-only||/usr/lib/$host_triplet/sdl12-compat"
)
[ "$good_triplet" = "$host_triplet" ] || sdl12_cases+=("with||")
for case in "${sdl12_cases[@]}"; do
  IFS='|' read -r root arch want <<<"$case"
  args=(--sysroot "$roots/$root")
  [ -z "$arch" ] || args+=(-- "$arch")
  got=$("$sdl12_compat" "${args[@]}" 2>"$tmp/stderr") ||
    fail "sdl12-compat.sh ${args[*]} exited $?: $(cat "$tmp/stderr")"
  [ "$got" = "$want" ] && [ ! -s "$tmp/stderr" ] ||
    fail "sdl12-compat.sh ${args[*]} printed '$got', not '$want': $(cat "$tmp/stderr")"
done
expect_refused "sdl12-compat.sh $good" "unexpected argument '$good'" "$sdl12_compat" "$good"
expect_refused "sdl12-compat.sh -- $good $good" "unexpected argument '$good'" "$sdl12_compat" -- "$good" "$good"
expect_refused "sdl12-compat.sh --" "-- needs an ARCH" "$sdl12_compat" --
expect_refused "sdl12-compat.sh --sysroot" "--sysroot needs a DIR" "$sdl12_compat" --sysroot

# A platform whose programs the emulator cannot run, in the sysroot just
# made, is skipped by the compare script in one line that says why; the
# rest go on (here, to this machine's report, which fails).
stub "$("$source_dir/platforms/platform.sh" -- "$good" runs)-static" \
  'echo "qemu: could not open /lib/ld64.so.1: No such file or directory" >&2; exit 255'
mkdir "$tmp/$good"
cp "$tmp/mark" "$tmp/$good/blendgrid-report"
printf '#!/bin/sh\necho "blendgrid-report: no screen" >&2\nexit 2\n' >"$tmp/report"
chmod +x "$tmp/report"
status=0
BLENDGRID_SYSROOTS=$tmp/home/.cache/blendgrid bash "$source_dir/scripts/compare.sh" \
  --platform "$good=$tmp/$good/blendgrid-report" "$tmp/report" >"$tmp/stdout" 2>"$tmp/stderr" || status=$?
skipped=$(grep "^$good skipped: " "$tmp/stdout" || true)
[ "$(grep -c . <<<"$skipped")" -eq 1 ] &&
  grep -qF "its programs cannot run here: $tmp/$good/blendgrid-report --version exited 255: qemu: could not open" <<<"$skipped" ||
  fail "compare.sh did not skip $good in one line:"$'\n'"$(cat "$tmp/stdout")"
[ "$status" -eq 2 ] && grep -q "^compare.sh: $host-classic: the twin report exited 2: blendgrid-report: no screen" "$tmp/stderr" ||
  fail "compare.sh did not go on to $host and fail there (exit status $status):"$'\n'"$(cat "$tmp/stderr")"
# make fuzz and fuzz/run.sh take whole numbers of seconds (up to a day) and
# of processes only, written plainly: anything else is refused in one line
# before anything is installed, built or made.
run_sh=$source_dir/fuzz/run.sh
fuzz_work=$tmp/fuzz
# (make drops the spaces before a value, so one is tried after.)
bad_numbers=('' abc 0 -1 5m 07 +5 '5 ' '1 2' $'3\n4' 1e3 99999999999)
# Nothing is built, should a number get through.
stub cmake 'exit 1'
: >"$calls"
for value in "${bad_numbers[@]}" 86401; do
  shown="'${value//$'\n'/?}' is not a whole number of seconds from 1 to 86400"
  expect_refused "make fuzz FUZZ_SECONDS='$value'" "make fuzz: FUZZ_SECONDS: $shown" \
    run_make fuzz BUILD="$tmp/build" "FUZZ_SECONDS=$value" FUZZ_JOBS=2
  expect_refused "run.sh with SECONDS '$value'" "run.sh: SECONDS: $shown" "$run_sh" "$tmp/mark" "$value" 2 "$fuzz_work"
  [ "$refused" -eq 2 ] || fail "run.sh with SECONDS '$value' exited $refused, not 2"
done
for value in "${bad_numbers[@]}" 1025; do
  shown="'${value//$'\n'/?}' is not a whole number of processes from 1 to 1024"
  expect_refused "make fuzz FUZZ_JOBS='$value'" "make fuzz: FUZZ_JOBS: $shown" \
    run_make fuzz BUILD="$tmp/build" FUZZ_SECONDS=5 "FUZZ_JOBS=$value"
  expect_refused "run.sh with JOBS '$value'" "run.sh: JOBS: $shown" "$run_sh" "$tmp/mark" 5 "$value" "$fuzz_work"
done
[ ! -e "$tmp/build" ] && [ ! -e "$fuzz_work" ] && [ ! -e "$tmp/ran" ] && [ ! -s "$calls" ] ||
  fail "a refused number reached: $(ls "$tmp"; cat "$calls")"

# A fuzzer stub: its process and the one it starts, noted in $stub_pids,
# with a temporary directory as libFuzzer's fork mode makes one. Told to
# finish, it prints a line of figures as libFuzzer does; else it waits.
stub_pids=$tmp/stub-pids
cat >"$tmp/fuzzer" <<STUB
#!/bin/bash
mkdir "\${TMPDIR:-/tmp}/libFuzzerTemp.FuzzWithFork\$\$.dir"
if [ -n "\${STUB_FINISHES:-}" ]; then
  echo "#120: cov: 11 ft: 22 corp: 3 exec/s 60 oom/timeout/crash: 0/0/0 time: 2s job: 1 dft_time: 0" >&2
  exit 0
fi
sleep 600 &
echo "\$\$ \$! \${TMPDIR:-/tmp}" >"$stub_pids.new" && mv "$stub_pids.new" "$stub_pids"
wait
STUB
chmod +x "$tmp/fuzzer"
# ended PID: the process is gone, or has ended and awaits its parent.
ended() { [ ! -r "/proc/$1/stat" ] || [ "$(sed 's/.*) //' "/proc/$1/stat" | cut -d' ' -f1)" = Z ]; }
# temporaries: what the run left of its own temporary directories.
temporaries() { find "$fuzz_work" -maxdepth 1 -name 'run.*'; }

status=0
STUB_FINISHES=1 "$run_sh" "$tmp/fuzzer" 5 2 "$fuzz_work" >"$tmp/stdout" 2>"$tmp/stderr" || status=$?
[ "$status" -eq 0 ] && grep -qxF "=== 2 s, 120 executions, coverage 11 edges (22 features), corpus 3 inputs, out of memory/timed out/crashed: 0/0/0" "$tmp/stdout" &&
  grep -qxF "=== nothing found" "$tmp/stdout" || fail "run.sh did not sum up the fuzzer's figures (exit status $status):"$'\n'"$(cat "$tmp/stdout" "$tmp/stderr")"
[ -z "$(temporaries)" ] || fail "run.sh left $(temporaries)"

# Ended by a signal, as ^C, a closed terminal or timeout ends it, run.sh
# ends the fuzzer and all it started, and removes its temporary files.
# Job control gives run.sh a signal that it would otherwise ignore in the
# background (INT); timeout, ended, passes its signal on as it does when
# its time is up.
for how in TERM INT HUP timeout; do
  rm -f "$stub_pids"
  set -m
  if [ "$how" = timeout ]; then
    timeout 600 "$run_sh" "$tmp/fuzzer" 600 2 "$fuzz_work" >/dev/null 2>&1 &
  else
    "$run_sh" "$tmp/fuzzer" 600 2 "$fuzz_work" >/dev/null 2>&1 &
  fi
  set +m
  run=$!
  for _ in $(seq 300); do
    [ ! -e "$stub_pids" ] || break
    sleep 0.1
  done
  [ -e "$stub_pids" ] || { kill -KILL -- "-$run"; fail "the fuzzer stub did not start in 30 s"; }
  read -r stub child stub_tmp <"$stub_pids"
  [[ "$stub_tmp" == "$fuzz_work"/run.* ]] || fail "the fuzzer's TMPDIR was $stub_tmp, not a directory of the run's own"
  signal=${how/timeout/TERM}
  kill "-$signal" "$run"
  status=0
  wait "$run" || status=$?
  [ "$status" -eq $((128 + $(kill -l "$signal"))) ] || fail "run.sh, sent $how, exited $status"
  for pid in "$stub" "$child"; do
    ended "$pid" || { kill -KILL "$pid"; fail "run.sh, sent $how, left the fuzzer's process $pid"; }
  done
  [ -z "$(temporaries)" ] || fail "run.sh, sent $how, left $(temporaries)"
done

# The pages' scripts look for chromium before any work, and say in one line
# what was looked for, where, and what to do.
no_chromium="no chromium on PATH ($stubs): "
if [ -x /usr/bin/chromium ]; then
  no_chromium+="/usr/bin/chromium is installed: put /usr/bin on PATH"
else
  no_chromium+="install Debian's chromium package"
fi
for script in scripts/page-screenshots.py tests/browser/pages_test.py; do
  expect_refused "$script without chromium" "${script##*/}: $no_chromium" \
    env PATH="$stubs" PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 "$source_dir/$script" "$tmp/mark" "$tmp/shots"
  [ "$refused" -eq 2 ] || fail "$script without chromium exited $refused, not 2"
done
[ ! -e "$tmp/ran" ] && [ ! -e "$tmp/shots" ] || fail "a script without chromium went on to work"
# Where Debian's package is not installed either, the line says to install it.
said=$(cd "$source_dir/scripts" && PATH=$stubs PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -c '
import chromium
chromium.DEBIAN_CHROMIUM = "/nonexistent/chromium"
try:
    chromium.find_chromium()
except chromium.BrowserError as e:
    print(e)')
[ "$said" = "no chromium on PATH ($stubs): install Debian's chromium package" ] ||
  fail "without Debian's chromium: $said"

echo "platform scripts ok: ${#bad[@]} bad ARCHs refused by make, install-deps.sh, platform.sh, sysroot.sh, run-on.sh and sdl12-compat.sh;" \
  "${#bad_numbers[@]} bad numbers by make fuzz and run.sh; run.sh ended by 4 signals; the pages' scripts without chromium"
