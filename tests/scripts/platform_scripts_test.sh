#!/usr/bin/env bash
# The platform scripts and the Makefile's cross targets take an ARCH only
# when it is the first field of a row of platforms/platforms.txt, whole:
# anything else is refused in one line that names it, before apt-get is
# called (apt-get reads "g++-" as "remove g++"), and nothing is run or made.
# install-deps.sh gives apt-get whole package names only. The sysroots are
# found without HOME, from the password database, or the one line says what
# to set. sdl12-compat.sh finds the SDL2-based SDL 1.2 where a platform's
# root keeps it, and only there. The compare script skips, in one line, a
# platform whose programs cannot run.
#
# apt-get, sudo, dpkg-query (nothing installed), debootstrap, dpkg-deb,
# getent and the emulator are stubs first on PATH: nothing is installed,
# downloaded or built, and no real sysroot or home is touched.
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
echo "platform scripts ok: ${#bad[@]} bad ARCHs refused by make, install-deps.sh, platform.sh, sysroot.sh, run-on.sh and sdl12-compat.sh"
