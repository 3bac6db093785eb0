#!/usr/bin/env bash
# Finds the SDL2-based SDL 1.2 of one platform of platforms.txt: Debian's
# libsdl1.2-compat, which keeps its libSDL-1.2.so.0 in a directory of its
# own, for a program to load instead of the classic one through
# LD_LIBRARY_PATH. The one place that knows where it lives.
#
#   sdl12-compat.sh [--sysroot DIR] [-- ARCH]
#
# Prints that directory as the platform sees it, /usr/lib/TRIPLET/sdl12-compat
# (run-on.sh puts it under the sysroot where the platform runs emulated),
# when DIR holds the library there, and nothing when it does not: either way
# the exit status is 0. ARCH is this machine's architecture (dpkg
# --print-architecture) unless named; DIR is / unless named, as a sysroot
# that sysroot.sh made. An ARCH that is no row of platforms.txt, or any other
# argument, exits 2 with one line on standard error.
set -euo pipefail
here=$(dirname "$0")
usage="usage: sdl12-compat.sh [--sysroot DIR] [-- ARCH]"
sysroot=/
if [ "${1:-}" = --sysroot ]; then
  [ "$#" -ge 2 ] || { echo "sdl12-compat.sh: --sysroot needs a DIR; $usage" >&2; exit 2; }
  sysroot=$2
  shift 2
fi
if [ "$#" -eq 0 ]; then
  arch=$(dpkg --print-architecture 2>/dev/null) ||
    { echo "sdl12-compat.sh: dpkg cannot say this machine's architecture: name it; $usage" >&2; exit 2; }
elif [ "$1" = -- ] && [ "$#" -eq 2 ]; then
  arch=$2
elif [ "$1" = -- ] && [ "$#" -eq 1 ]; then
  echo "sdl12-compat.sh: -- needs an ARCH; $usage" >&2
  exit 2
else
  [ "$1" != -- ] || shift 2
  echo "sdl12-compat.sh: unexpected argument '$1'; $usage" >&2
  exit 2
fi
triplet=$("$here/platform.sh" -- "$arch" triplet 2>&1) || { echo "sdl12-compat.sh: ${triplet#platform.sh: }" >&2; exit 2; }
directory=/usr/lib/$triplet/sdl12-compat
if [ -e "${sysroot%/}$directory/libSDL-1.2.so.0" ]; then
  echo "$directory"
fi
