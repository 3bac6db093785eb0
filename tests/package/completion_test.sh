#!/usr/bin/env bash
# Drives the programs' bash completions as bash does on a Tab, in a shell
# with bash-completion's helpers loaded (where it is installed) and in one
# without them, where the completions fall back on plain compgen. The
# completion of blendgrid-report takes its options and destinations from
# the program's --help: they are held to what the program says, so that an
# option or destination added to it reaches the completion or fails here.
#
#   completion_test.sh COMPLETION_DIR BLENDGRID-REPORT
set -euo pipefail
completions=$(cd "$1" && pwd)
report=$(realpath "$2")
bash_completion=/usr/share/bash-completion/bash_completion

# Runs in a fresh bash: loads the completion of PROGRAM, splits LINE into
# words as bash does by default ("=" is a word of its own), completes the
# last word and prints the candidates, one a line.
drive() {
  local helpers=$1 file=$2 program=$3 line=$4 registration function
  # shellcheck source=/dev/null
  [[ -z $helpers ]] || . "$helpers"
  # shellcheck source=/dev/null
  . "$file"
  registration=$(complete -p "$program") || return
  function=${registration#*-F } function=${function%% *}
  declare -F "$function" >/dev/null || return
  read -ra COMP_WORDS <<<"${line//=/ = }"
  [[ $line != *' ' ]] || COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$line COMP_POINT=${#line}
  COMPREPLY=()
  "$function" "$program" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  ((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}"
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The program is completed by the name a person types, found on PATH.
mkdir "$scratch/bin"
ln -s "$report" "$scratch/bin/blendgrid-report"
export PATH=$scratch/bin:$PATH
mkdir "$scratch/files"
cd "$scratch/files"
mkdir d
touch a.json b.json.gz c.txt e.png f.bmp

# line | the candidates, in any order
cases=(
  'blendgrid-report --sw|--sweep --sweep-image='
  'blendgrid-report --j|--jobs= --json'
  'blendgrid-report --destination=RGB565,X|RGB565,XRGB8888 RGB565,XBGR8888'
  'blendgrid-report -d RGB|RGB888 RGB565 RGB555'
  'blendgrid-report --against |a.json b.json.gz d'
  'blendgrid-report -s --against=|a.json b.json.gz d'
  'blendgrid-report --run |a.json b.json.gz d'
  'blendgrid-report --image=|e.png f.bmp d'
  'blendgrid-report --sweep-image |e.png d'
  'blendgrid-report --jobs=|'
  'blendgrid-report --family=colour-key,key|colour-key,key-and-surface colour-key,key-and-surface-rle'
  'blendgrid-report -S RGB5|RGB565 RGB555'
  'blendgrid-report --ma|--matrix='
  'blendgrid-report --repro|--reproduce= --reproduce-dir='
  'blendgrid-report -s -a a.json --reproduce-dir |d'
  'blendgrid-report --reproduce=|'
  'blendgrid-report --matrix |d'
  'blendgrid-report --matrix=|d'
  'blendgrid --|'
)

# What the program says: its options, as --help lists them; the names
# --destination takes, as --help lists them and as the program names them
# when it refuses one.
help=$(LC_ALL=C blendgrid-report --help)
help_options=$(sed -nE 's/^ {2,6}(-[[:alnum:]], )?(--[[:alnum:]-]+=?).*/\1\2/p' <<<"$help" | sed 's/, /\n/')
help_destinations=$(awk '/^  +(-[[:alnum:]], )?--/ { on = /--destination=/ } on' <<<"$help" | tr '\n' ' ' | sed -nE 's/.*--destination=.* NAME is ([[:upper:][:digit:], ]+).*/\1/p' | tr -s ', ' '\n' | sed '/^$/d')
refused=$(blendgrid-report --destination=NO-SUCH-NAME 2>&1 >/dev/null || true)
named_destinations=$(sed -n 's/.*: the destinations are //p' <<<"$refused" | tr -s ', ' '\n' | sed '/^$/d')
grep -qx -- --help <<<"$help_options" && grep -qx -- --destination= <<<"$help_options" ||
  { echo "FAIL: no options read from blendgrid-report --help:"$'\n'"$help" >&2; exit 1; }
[[ -n $named_destinations ]] || { echo "FAIL: blendgrid-report names no destinations: $refused" >&2; exit 1; }
[[ $(LC_ALL=C sort <<<"$help_destinations") == $(LC_ALL=C sort <<<"$named_destinations") ]] ||
  { echo "FAIL: --help lists the destinations [${help_destinations//$'\n'/ }], the program [${named_destinations//$'\n'/ }]" >&2; exit 1; }
# The completion offers every option, and every destination, there is.
cases+=("blendgrid-report |${help_options//$'\n'/ }" "blendgrid-report -d |${named_destinations//$'\n'/ }"
        "blendgrid-report --destination=RGB565,|$(sed 's/^/RGB565,/' <<<"$named_destinations" | paste -sd ' ')")

# The options whose values the completion offers by kind (files of some
# type, directories, destinations, none) are those that take a value.
value_options=$(sed -n 's/=$//p' <<<"$help_options"; sed -nE 's/^ {2,6}(-[[:alnum:]]), --[[:alnum:]-]+=.*/\1/p' <<<"$help")
kinds=$(sed -n '/case $prev in/,/esac/p' "$completions/blendgrid-report" |
        sed -nE 's/^ +(-[[:alnum:]-]+( \| -[[:alnum:]-]+)*)\)$/\1/p' | tr -d '|' | tr -s ' ' '\n')
[[ $(LC_ALL=C sort <<<"$kinds") == $(LC_ALL=C sort <<<"$value_options") ]] ||
  { echo "FAIL: the completion knows the values of [${kinds//$'\n'/ }], and these take one: [${value_options//$'\n'/ }]" >&2; exit 1; }

modes=("")
[[ -f $bash_completion ]] && modes+=("$bash_completion")

failures=0
for helpers in "${modes[@]}"; do
  mode=${helpers:+with $helpers}
  mode=${mode:-without bash-completion}
  for case in "${cases[@]}"; do
    line=${case%%|*}
    want=$(tr ' ' '\n' <<<"${case#*|}" | LC_ALL=C sort)
    if ! got=$(bash --norc --noprofile -c "$(declare -f drive); drive \"\$@\"" drive \
                 "$helpers" "$completions/${line%% *}" "${line%% *}" "$line" | LC_ALL=C sort) ||
       [[ $got != "$want" ]]; then
      echo "FAIL ($mode): '$line' gave [${got//$'\n'/ }], wanted [${want//$'\n'/ }]" >&2
      failures=$((failures + 1))
    fi
  done
  echo "completion cases run $mode: ${#cases[@]}"
done
((failures == 0)) || { echo "FAIL: $failures completion cases" >&2; exit 1; }
echo "completion ok"
