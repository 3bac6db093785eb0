#!/usr/bin/env bash
# Drives the programs' bash completions as bash does on a Tab, in a shell
# with bash-completion's helpers loaded (where it is installed) and in one
# without them, where the completions fall back on plain compgen.
#
#   completion_test.sh [COMPLETION_DIR]
set -euo pipefail
completions=$(cd "${1:-$(dirname "$0")/../../completion}" && pwd)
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
cd "$scratch"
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
  'blendgrid --|'
)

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
