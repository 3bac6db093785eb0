#!/usr/bin/env bash
# Runs a program built for one platform of platforms.txt on this machine, as
# its row says: natively; through the sysroot's own dynamic loader with the
# 32-bit personality (so that uname names the platform's machine); or under
# qemu user emulation with the sysroot as the programs' root.
#
#   run-on.sh [--preload LIBRARY] ARCH SYSROOT PROGRAM [ARGUMENT]...
#
# --preload loads LIBRARY, built for the platform, into the program first
# (LD_PRELOAD in the program alone: the host's programs on the way, which
# could not load it, never see it). Without it, BLENDGRID_PRELOAD names the
# library, if set: so the tests preload it into every program they run.
#
# LD_LIBRARY_PATH may name a directory as the platform sees it
# (/usr/lib/TRIPLET/sdl12-compat): each such entry becomes the sysroot's
# directory, since neither way of running applies the sysroot to it
# (qemu 7.2 does not prefix the path it stats). The program replaces this
# script: same process, same signals, same standard streams.
#
# The program is told how it ran, for its JSON to say (and the matrix of
# stored runs to show): BLENDGRID_RAN is "through its loader" or "emulated",
# and unset natively; when emulated, BLENDGRID_EMULATOR names the emulator
# and BLENDGRID_EMULATOR_VERSION gives its version where it says a plain one.
set -euo pipefail
here=$(dirname "$0")
usage="usage: run-on.sh [--preload LIBRARY] ARCH SYSROOT PROGRAM [ARGUMENT]..."
preload=${BLENDGRID_PRELOAD:-}
if [ "${1:-}" = --preload ]; then
  preload=${2:?$usage}
  shift 2
fi
[ $# -ge 3 ] || { echo "$usage" >&2; exit 127; }
arch=$1
sysroot=$2
shift 2
row=$("$here/platform.sh" -- "$arch") || exit 127
read -r _ triplet _ machine runs _ <<<"$row"

libraries=()
if [ -n "${LD_LIBRARY_PATH:-}" ]; then
  IFS=: read -ra entries <<<"$LD_LIBRARY_PATH"
  for entry in "${entries[@]}"; do
    if [ "$runs" != native ] && [[ "$entry" == /* ]] && [[ "$entry" != "$sysroot"/* ]] && [ -d "$sysroot$entry" ]; then
      entry=$sysroot$entry
    fi
    libraries+=("$entry")
  done
  LD_LIBRARY_PATH=$(IFS=:; echo "${libraries[*]}")
  export LD_LIBRARY_PATH
fi

unset BLENDGRID_RAN BLENDGRID_EMULATOR BLENDGRID_EMULATOR_VERSION
case "$runs" in
  loader) export BLENDGRID_RAN="through its loader" ;;
  qemu-*)
    export BLENDGRID_RAN=emulated BLENDGRID_EMULATOR=$runs-static
    # "qemu-s390x version 7.2.22 (Debian 1:7.2+dfsg-7+deb12u18+b3)": what
    # follows "version", when it is printable and not too long for the
    # program, which refuses anything else.
    version=$(LC_ALL=C "$runs-static" --version 2>/dev/null | sed -n '1s/^[^ ]* version //p') || version=""
    if (LC_ALL=C; [[ "$version" =~ ^[[:graph:]]([[:print:]]{0,126}[[:graph:]])?$ ]]); then
      export BLENDGRID_EMULATOR_VERSION=$version
    fi ;;
esac

case "$runs" in
  native)
    [ -z "$preload" ] || exec env LD_PRELOAD="$preload" "$@"
    exec "$@" ;;
  loader)
    # The loader reads its search path from --library-path alone, so
    # LD_LIBRARY_PATH goes first in it; PulseAudio keeps a library of its
    # own in a directory of its own, which libSDL's sound needs found.
    path=${LD_LIBRARY_PATH:+$LD_LIBRARY_PATH:}$sysroot/lib/$triplet:$sysroot/usr/lib/$triplet:$sysroot/usr/lib/$triplet/pulseaudio
    loader=$(find "$sysroot/usr/lib/$triplet" "$sysroot/usr/lib" -maxdepth 1 -name 'ld-linux*.so.*' -print -quit)
    [ -n "$loader" ] || { echo "run-on.sh: no dynamic loader in $sysroot" >&2; exit 127; }
    exec setarch "$machine" "$loader" --library-path "$path" ${preload:+--preload "$preload"} "$@" ;;
  qemu-*)
    exec "$runs-static" -L "$sysroot" ${preload:+-E LD_PRELOAD="$preload"} "$@" ;;
  *)
    echo "run-on.sh: platforms.txt says $arch runs '$runs': native, loader or qemu-NAME is wanted" >&2
    exit 127 ;;
esac
