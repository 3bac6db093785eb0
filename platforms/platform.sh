#!/usr/bin/env bash
# Reads one row of platforms.txt.
#
#   platform.sh [--] ARCH          prints the row: debian triplet compiler
#                                  machine runs tests baseline
#   platform.sh [--] ARCH FIELD    prints one field of it
#   platform.sh --list             prints every Debian architecture, one a line
#
# ARCH is a row only when it is the row's first field, whole: no part of one,
# no pattern. --list is that mode only as the one argument; a caller that
# passes on an ARCH it was given writes "--" before it, so that an ARCH of
# "--list" is refused like any other that has no row, rather than list.
#
# Exit status 2, with one line on standard error, for an architecture that
# has no row.
set -euo pipefail
table=$(dirname "$0")/platforms.txt
fields=(debian triplet compiler machine runs tests baseline)
usage="usage: platform.sh [--] ARCH [FIELD] | --list"
if [ "$#" -eq 1 ] && [ "$1" = --list ]; then
  awk '!/^#/ && NF { print $1 }' "$table"
  exit 0
fi
if [ "${1:-}" = -- ]; then
  shift
elif [[ "${1:-}" == -* ]]; then
  echo "platform.sh: unknown option '$1'; $usage" >&2
  exit 2
fi
[ "$#" -ge 1 ] && [ "$#" -le 2 ] || { echo "$usage" >&2; exit 2; }
arch=$1
# ENVIRON, not awk -v, which would read backslash escapes in the name; the
# empty string appended makes the comparison one of strings. A row has every
# field, no fewer and no more.
row=$(ARCH="$arch" FIELDS=${#fields[@]} awk '
  !/^#/ && NF == ENVIRON["FIELDS"] + 0 && $1 == ENVIRON["ARCH"] "" { print; exit }' "$table")
if [ -z "$row" ]; then
  echo "platform.sh: no platform '$arch' in $table; the platforms are: $(awk '!/^#/ && NF { printf "%s ", $1 }' "$table")" >&2
  exit 2
fi
if [ $# -lt 2 ]; then
  echo "$row"
  exit 0
fi
for i in "${!fields[@]}"; do
  if [ "${fields[i]}" = "$2" ]; then
    read -ra words <<<"$row"
    echo "${words[i]}"
    exit 0
  fi
done
echo "platform.sh: no field '$2': the fields are ${fields[*]}" >&2
exit 2
