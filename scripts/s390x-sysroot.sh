#!/usr/bin/env bash
# Makes, once, a Debian 12 s390x sysroot that holds what blendgrid builds and
# runs against there, and prints its path. Later calls find it and only print
# the path. Nothing is registered with the host: no binfmt handler, no
# foreign dpkg architecture; the packages are unpacked, not installed.
#
#   s390x-sysroot.sh        (as root, or with write access to the cache)
#
# The sysroot lives outside the source tree, in $BLENDGRID_S390X_SYSROOT if
# set, else under $XDG_CACHE_HOME (~/.cache): about 580 MB.
# The Debian mirror is the host's own, from its apt sources, unless
# $BLENDGRID_DEBIAN_MIRROR names another.
set -euo pipefail

cache=${XDG_CACHE_HOME:-$HOME/.cache}
sysroot=${BLENDGRID_S390X_SYSROOT:-$cache/blendgrid/sysroot-s390x}
# What the programs and their tests link against, and both SDL 1.2s.
packages=(libc6-dev libstdc++-12-dev libsdl1.2-dev libsdl-gfx1.2-dev libpng-dev zlib1g-dev nlohmann-json3-dev libfmt-dev libsimdjson-dev
          libgtest-dev libsdl1.2-compat libsdl2-2.0-0)
stamp="$sysroot/.blendgrid-sysroot"
wanted="bookworm s390x ${packages[*]}"

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
  echo "$sysroot"
  exit 0
fi

mirror=${BLENDGRID_DEBIAN_MIRROR:-}
if [ -z "$mirror" ]; then
  mirror=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
  [ -n "$mirror" ] || mirror=$(awk '/^deb / {print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
fi
[ -n "$mirror" ] || { echo "s390x-sysroot.sh: no Debian mirror in the apt sources; set BLENDGRID_DEBIAN_MIRROR" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "s390x-sysroot.sh: debootstrap is not installed" >&2; exit 1; }

# Made beside its final place and renamed there only when complete, so that
# an interrupted run leaves nothing that a later one would take for done.
mkdir -p "$(dirname "$sysroot")"
work=$(mktemp -d "$sysroot.partial.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "s390x-sysroot.sh: downloading Debian 12 s390x packages into $sysroot (once, about 580 MB)" >&2
include=$(IFS=,; echo "${packages[*]}")
# --foreign: only the first stage, which needs no s390x machine; it leaves
# the --include packages downloaded but not unpacked.
debootstrap --foreign --arch=s390x --variant=minbase --include="$include" \
  bookworm "$work" "$mirror" >"$work.log" 2>&1 ||
  { echo "s390x-sysroot.sh: debootstrap failed:" >&2; tail -5 "$work.log" >&2; rm -f "$work.log"; exit 1; }
rm -f "$work.log"
for deb in "$work"/var/cache/apt/archives/*.deb; do
  # --keep-directory-symlink: the merged-/usr links (/lib -> usr/lib) stay.
  dpkg-deb --fsys-tarfile "$deb" | tar -C "$work" --keep-directory-symlink -x
done
rm -f "$work"/var/cache/apt/archives/*.deb
echo "$wanted" >"$work/.blendgrid-sysroot"
rm -rf "$sysroot"
mv "$work" "$sysroot"
trap - EXIT
echo "$sysroot"
