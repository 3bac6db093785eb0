#!/usr/bin/env bash
# Builds the Debian package from a configured build tree and checks that it
# holds both programs, both manual pages, their bash completions, the stored
# runs that ship, the copyright file and the changelog, nothing else, that
# it names the libraries they need, that what it installs runs and reads
# the stored runs it ships, and that lintian finds no error, no warning and
# no missing hardening in it.
#
#   check_package.sh BUILD_DIR VERSION SOURCE_DIR
set -euo pipefail
build=$1
version=$2
source=$3

fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, found: ${debs[*]}"
deb=${debs[0]}

[ "$(dpkg-deb -f "$deb" Package)" = blendgrid ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version is not $version"

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sort)
expected=$(printf '%s\n' ./usr/bin/blendgrid ./usr/bin/blendgrid-report \
  ./usr/share/doc/blendgrid/changelog.gz ./usr/share/doc/blendgrid/copyright \
  ./usr/share/man/man1/blendgrid-report.1.gz ./usr/share/man/man1/blendgrid.1.gz \
  ./usr/share/bash-completion/completions/blendgrid ./usr/share/bash-completion/completions/blendgrid-report \
  $(for run in "$source"/baselines/*.json.gz; do echo "./usr/share/blendgrid/baselines/${run##*/}"; done) | sort)
[ "$files" = "$expected" ] || fail "package files differ:"$'\n'"$files"

depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl1.2debian libsdl-gfx1.2-5 libpng16-16 zlib1g libsimdjson; do
  [[ "$depends" == *"$library"* ]] || fail "Depends does not name $library: $depends"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
"$root/usr/bin/blendgrid-report" --version | grep -qx "blendgrid-report (blendgrid) $version" ||
  fail "the packaged blendgrid-report does not run"
status=0
"$root/usr/bin/blendgrid-report" --image "$work/image.png" >/dev/null || status=$?
[ "$status" -le 1 ] && [ -s "$work/image.png" ] || fail "the packaged report failed ($status)"
# Each stored run it ships is read whole; the twin pairs are compared.
for run in "$root"/usr/share/blendgrid/baselines/twin-pairs-*.json.gz; do
  status=0
  "$root/usr/bin/blendgrid-report" --against "$run" >/dev/null || status=$?
  [ "$status" -le 1 ] || fail "the packaged report cannot read ${run##*/} ($status)"
done

for page in blendgrid blendgrid-report; do
  warnings=$(zcat "$root/usr/share/man/man1/$page.1.gz" | groff -man -ww -z -Tutf8 2>&1)
  [ -z "$warnings" ] || fail "$page.1: $warnings"
  zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q "^\.TH ${page^^} 1 .*blendgrid $version" ||
    fail "$page.1 has no title line with version $version"
done
# -I shows the informational tags too, which is where lintian reports missing
# hardening; it warns on standard error that it runs as root.
lintian -I --fail-on none "$deb" >"$work/lintian.log" 2>"$work/lintian.err" ||
  { cat "$work/lintian.err" >&2; fail "lintian did not run"; }
if grep -E '^[EW]: |hardening' "$work/lintian.log" >&2; then
  fail "lintian objects to the package"
fi
[ "$(zcat "$root/usr/share/doc/blendgrid/changelog.gz" | head -n 1)" = "blendgrid ($version) unstable; urgency=medium" ] ||
  fail "the changelog has no entry for $version on top"
cmp -s <(sed -n '/^License: Zlib$/,$p' "$root/usr/share/doc/blendgrid/copyright" | tail -n +2 | sed 's/^ //; s/^\.$//') \
  <(tail -n +3 "$(dirname "$0")/../../LICENSE") ||
  fail "the copyright file does not carry the terms of LICENSE"
echo "package ok: $(basename "$deb")"
