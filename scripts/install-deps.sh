#!/usr/bin/env bash
# Installs the Debian packages that a make target needs, where any is missing.
#
#   install-deps.sh PURPOSE...     (PURPOSE: run, compare, test, bench, fuzz, package,
#                                   or cross-ARCH for a platform of
#                                   platforms/platforms.txt; s390x is cross-s390x)
#
# The packages of a purpose are the rows of packages.txt that name it, and
# but for a cross build those of build as well. As root it calls apt-get
# directly, otherwise through sudo. Nothing is done when every package is
# already installed. Every name it gives apt-get is a whole package name of
# packages.txt, or one made of a row of platforms.txt: anything else (an
# ARCH that is no row, a row whose compiler is empty) stops it before
# apt-get is called, since apt-get takes "g++-" for "remove g++".
set -euo pipefail
here=$(dirname "$0")
table=$here/packages.txt
[ -r "$table" ] || { echo "install-deps.sh: cannot read $table" >&2; exit 2; }

# packages_for PURPOSE: the packages of packages.txt that name PURPOSE.
packages_for() {
  PURPOSE=$1 awk '!/^#/ { for (i = 2; i <= NF; i++) if ($i == ENVIRON["PURPOSE"]) { print $1; next } }' "$table"
}
mapfile -t build < <(packages_for build)
# A Debian package name, and nothing that apt-get would read as more: no
# version, release or architecture, and no trailing "-", which means remove.
name_pattern='^[a-z0-9][a-z0-9.+-]*[a-z0-9.+]$'
packages=()
for purpose in "$@"; do
  first=${#packages[@]}
  case "$purpose" in
    run) packages+=("${build[@]}") ;;
    compare | test | bench | fuzz | package)
      mapfile -t own < <(packages_for "$purpose")
      packages+=("${build[@]}" "${own[@]}") ;;
    # A cross build: the platform's compiler, the emulator where its
    # programs run under one, and what makes the sysroot; the libraries
    # themselves come into the sysroot.
    s390x | cross-*)
      arch=${purpose#cross-}
      row=$("$here/../platforms/platform.sh" -- "$arch" 2>&1) || { echo "install-deps.sh: $purpose: ${row#platform.sh: }" >&2; exit 2; }
      read -r _ _ compiler _ runs _ <<<"$row"
      # This machine's own architecture has its compiler in g++.
      compiler_package=g++-$compiler
      [ "$arch" != "$(dpkg --print-architecture)" ] || compiler_package=g++
      mapfile -t own < <(packages_for cross)
      packages+=("${own[@]}" "$compiler_package")
      [[ "$runs" != qemu-* ]] || packages+=(qemu-user-static) ;;
    *) echo "install-deps.sh: unknown purpose: $purpose" >&2; exit 2 ;;
  esac
  for p in "${packages[@]:first}"; do
    [[ "$p" =~ $name_pattern ]] ||
      { echo "install-deps.sh: $purpose: '$p' is not a Debian package name; nothing was installed" >&2; exit 2; }
  done
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done
[ "${#missing[@]}" -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "install-deps.sh: these packages are missing and I am neither root nor have sudo:" >&2
  echo "  ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
