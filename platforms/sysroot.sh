#!/usr/bin/env bash
# Makes, once, a Debian 12 sysroot for one platform of platforms.txt that
# holds what blendgrid builds and runs against there, and prints its path.
# Later calls find it and only print the path. Nothing is registered with
# the host: no binfmt handler, no foreign dpkg architecture; the packages are
# unpacked, not installed.
#
#   sysroot.sh ARCH        (as root, or with write access to the cache)
#   sysroot.sh --remove    removes every platform's sysroot
#
# The sysroots live outside the source tree, in $BLENDGRID_SYSROOTS if set,
# else under $XDG_CACHE_HOME (~/.cache)/blendgrid: sysroot-ARCH, 480 to
# 650 MB each. Where HOME is not set either (env -i, some CI runners), the
# home is the one the password database gives this user. The Debian mirror
# is the host's own, from its apt sources, unless $BLENDGRID_DEBIAN_MIRROR
# names another.
set -euo pipefail
here=$(dirname "$0")
[ "$#" -eq 1 ] || { echo "usage: sysroot.sh ARCH | --remove" >&2; exit 2; }
arch=$1
sysroots=${BLENDGRID_SYSROOTS:-}
if [ -z "$sysroots" ]; then
  cache=${XDG_CACHE_HOME:-}
  if [ -z "$cache" ]; then
    home=${HOME:-}
    [ -n "$home" ] || home=$(getent passwd "$(id -u)" | cut -d: -f6) || true
    [ -n "$home" ] || {
      echo "sysroot.sh: no place for the sysroots: BLENDGRID_SYSROOTS, XDG_CACHE_HOME and HOME are not set, and the password database gives user $(id -u) no home; set BLENDGRID_SYSROOTS or HOME" >&2
      exit 1
    }
    cache=$home/.cache
  fi
  sysroots=$cache/blendgrid
fi
if [ "$arch" = --remove ]; then
  for arch in $("$here/platform.sh" --list); do
    rm -rf "$sysroots/sysroot-$arch" "$sysroots/sysroot-$arch".partial.*
  done
  exit 0
fi
"$here/platform.sh" -- "$arch" >/dev/null
sysroot=$sysroots/sysroot-$arch
# What the programs and their tests link against, and both SDL 1.2s: the
# packages of scripts/packages.txt for a sysroot.
table=$here/../scripts/packages.txt
mapfile -t packages < <(awk '!/^#/ { for (i = 2; i <= NF; i++) if ($i == "sysroot") { print $1; next } }' "$table")
[ "${#packages[@]}" -gt 0 ] || { echo "sysroot.sh: $table names no package for a sysroot" >&2; exit 1; }
stamp="$sysroot/.blendgrid-sysroot"
# The stamp names how the sysroot was made: a sysroot made otherwise is made again.
wanted="bookworm $arch relative-links ${packages[*]}"

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
  echo "$sysroot"
  exit 0
fi

mirror=${BLENDGRID_DEBIAN_MIRROR:-}
if [ -z "$mirror" ]; then
  mirror=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
  [ -n "$mirror" ] || mirror=$(awk '/^deb / {print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
fi
[ -n "$mirror" ] || { echo "sysroot.sh: no Debian mirror in the apt sources; set BLENDGRID_DEBIAN_MIRROR" >&2; exit 1; }
# debootstrap is in /usr/sbin, which a user's PATH often leaves out: its
# package tells that from a machine without it.
if ! command -v debootstrap >/dev/null; then
  if [ "$(dpkg-query -W -f='${Status}' debootstrap 2>/dev/null)" = "install ok installed" ]; then
    echo "sysroot.sh: debootstrap is not on PATH (${PATH:-empty}), though its package is installed, as $(dpkg-query -L debootstrap | grep -m1 '/sbin/debootstrap$' || true)" >&2
  else
    echo "sysroot.sh: debootstrap is not on PATH (${PATH:-empty}), nor installed: apt-get install debootstrap" >&2
  fi
  exit 1
fi

# Made beside its final place and renamed there only when complete, so that
# an interrupted run leaves nothing that a later one would take for done.
mkdir -p "$(dirname "$sysroot")"
work=$(mktemp -d "$sysroot.partial.XXXXXX")
trap 'rm -rf "$work" "$work.log"' EXIT
echo "sysroot.sh: downloading Debian 12 $arch packages into $sysroot (once, about 500 MB)" >&2
include=$(IFS=,; echo "${packages[*]}")
# --foreign: only the first stage, which needs no machine of that kind; it
# leaves the --include packages downloaded but not unpacked.
debootstrap --foreign --arch="$arch" --variant=minbase --include="$include" \
  bookworm "$work" "$mirror" >"$work.log" 2>&1 ||
  { echo "sysroot.sh: debootstrap for $arch failed:" >&2; tail -5 "$work.log" >&2; exit 1; }
for deb in "$work"/var/cache/apt/archives/*.deb; do
  # --keep-directory-symlink: the merged-/usr links (/lib -> usr/lib) stay.
  dpkg-deb --fsys-tarfile "$deb" | tar -C "$work" --keep-directory-symlink -x
done
rm -f "$work"/var/cache/apt/archives/*.deb
# Links that name an absolute path (usr/lib64/ld64.so.2 -> /lib/...) would
# point into the host outside the sysroot, and a cross link through them
# fails: each becomes the same link relative to where it stands.
find "$work" -type l -lname '/*' -print0 |
  while IFS= read -r -d '' link; do
    target=$(readlink "$link")
    ln -sfn "$(realpath -m -s --relative-to="$(dirname "$link")" "$work$target")" "$link"
  done
echo "$wanted" >"$work/.blendgrid-sysroot"
rm -rf "$sysroot"
mv "$work" "$sysroot"
trap - EXIT
rm -f "$work.log"
echo "$sysroot"
