#!/usr/bin/env bash
# Installs the Debian packages that a make target needs, where any is missing.
#
#   install-deps.sh PURPOSE...     (PURPOSE: run, compare, test, bench, fuzz, package,
#                                   or cross-ARCH for a platform of
#                                   platforms/platforms.txt; s390x is cross-s390x)
#
# As root it calls apt-get directly, otherwise through sudo. Nothing is done
# when every package is already installed. Every name it gives apt-get is a
# whole package name of the tables below, or one made of a row of
# platforms.txt: anything else (an ARCH that is no row, a row whose compiler
# is empty) stops it before apt-get is called, since apt-get takes "g++-" for
# "remove g++".
set -euo pipefail
here=$(dirname "$0")

build=(g++ make cmake pkg-config libsdl1.2-dev libsdl-gfx1.2-dev libpng-dev zlib1g-dev nlohmann-json3-dev libfmt-dev libsimdjson-dev)
# CPack's DEB generator: dpkg-shlibdeps (in dpkg-dev) reads the library
# dependencies off the binaries, and it needs file to find them.
package=(dpkg-dev file)
# A Debian package name, and nothing that apt-get would read as more: no
# version, release or architecture, and no trailing "-", which means remove.
name_pattern='^[a-z0-9][a-z0-9.+-]*[a-z0-9.+]$'
packages=()
for purpose in "$@"; do
  first=${#packages[@]}
  case "$purpose" in
    run) packages+=("${build[@]}") ;;
    # jq reads the reports' JSON.
    compare) packages+=("${build[@]}" libsdl1.2-compat jq) ;;
    # A cross build: the platform's compiler, the emulator where its
    # programs run under one, and debootstrap for the sysroot; the libraries
    # themselves come into the sysroot.
    s390x | cross-*)
      arch=${purpose#cross-}
      row=$("$here/../platforms/platform.sh" -- "$arch" 2>&1) || { echo "install-deps.sh: $purpose: ${row#platform.sh: }" >&2; exit 2; }
      read -r _ _ compiler _ runs _ <<<"$row"
      # This machine's own architecture has its compiler in g++.
      compiler_package=g++-$compiler
      [ "$arch" != "$(dpkg --print-architecture)" ] || compiler_package=g++
      packages+=(make cmake pkg-config "$compiler_package" debootstrap)
      [[ "$runs" != qemu-* ]] || packages+=(qemu-user-static) ;;
    # The tests run the report on both SDL 1.2 implementations (jq reads its
    # JSON) and build and check the package (groff reads the manual pages,
    # lintian the package); the completions are tried with bash-completion.
    test) packages+=("${build[@]}" "${package[@]}" googletest libgtest-dev libbenchmark-dev libx11-dev
                     xvfb xdotool x11-apps imagemagick clang-format libsdl1.2-compat groff-base lintian jq
                     bash-completion) ;;
    # The benchmarks run on both SDL 1.2 implementations.
    bench) packages+=("${build[@]}" libbenchmark-dev libsdl1.2-compat) ;;
    # libFuzzer and clang's sanitizer runtimes come with clang's compiler-rt.
    fuzz) packages+=("${build[@]}" clang libclang-rt-dev) ;;
    package) packages+=("${build[@]}" "${package[@]}") ;;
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
