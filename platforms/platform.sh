#!/usr/bin/env bash
# Reads one row of platforms.txt.
#
#   platform.sh ARCH           prints the row: debian triplet compiler machine runs tests
#   platform.sh ARCH FIELD     prints one field of it
#   platform.sh --list         prints every Debian architecture, one a line
#
# Exit status 2, with one line on standard error, for an architecture that
# has no row.
set -euo pipefail
table=$(dirname "$0")/platforms.txt
fields=(debian triplet compiler machine runs tests)
if [ "${1:-}" = --list ]; then
  awk '!/^#/ && NF { print $1 }' "$table"
  exit 0
fi
arch=${1:?usage: platform.sh ARCH [FIELD] | --list}
row=$(awk -v arch="$arch" '!/^#/ && NF == 6 && $1 == arch { print; exit }' "$table")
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
