#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Completes kestova-scan and kestova command lines with their bash completion, as bash would on
# Tab. The completion file is the one both packages install, under each program's name.
# Usage: completion-test.sh COMPLETION_FILE KESTOVA_SCAN KESTOVA   (exit 77: bash-completion missing)
set -uo pipefail
completion=$(realpath "$1") scan=$(realpath "$2") window=$(realpath "$3")
bash_completion=/usr/share/bash-completion/bash_completion
[[ -r $bash_completion ]] || { echo "skipped: $bash_completion is not installed"; exit 77; }
# shellcheck disable=SC1090
source "$bash_completion" && source "$completion" || exit 1

fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
mkdir -p "$fixture/data/logs" "$fixture/data/lib" && touch "$fixture/data/list.txt"
cd "$fixture" || exit 1

failures=0
# expect "WORDS BEFORE THE CURSOR" "EXPECTED CANDIDATES (sorted, space-separated)"
expect() {
  local line=$1 want=$2
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *' ' ]] && COMP_WORDS+=("")
  local program=$scan
  [[ ${COMP_WORDS[0]} == kestova ]] && program=$window
  COMP_WORDS[0]=$program
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="$program ${line#* }" COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  # The function the file registers for the program's name.
  local function
  function=$(complete -p "${program##*/}" | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
  "$function" "$program" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
  if [[ "$got" != "$want" ]]; then
    echo "FAIL: '$line': got '$got', want '$want'"
    failures=$((failures + 1))
  fi
}

# Every option the program's help lists, and nothing else.
all=$("$scan" --help | sed -n -e 's/^[[:blank:]]*\(-[^[:blank:]].*\)$/\1/' -e 's/   *.*//' -e '/^-/p' |
  tr ', ' '\n\n' | grep '^-' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
[[ $all == *--depth*--help*--version* && $all == *-o* ]] || { echo "FAIL: help lists '$all'"; exit 1; }
expect "kestova-scan -" "$all"
expect "kestova-scan --so" "--sort"
expect "kestova-scan --cl" "--cluster-size --clusters"
expect "kestova-scan --count-links-" "--count-links-each --count-links-once"
expect "kestova-scan --sk" "--skip-dot-folders"
expect "kestova-scan --hidden --jobs 2 --hid" "--hidden"
expect "kestova-scan --vers" "--version"
# Values: sort keys, nothing for numbers, files for FILE, folders for the folder scanned.
expect "kestova-scan --sort " "age files name size total"
expect "kestova-scan --sort=t" "total"
expect "kestova-scan --treemap map.svg --color-by " "age growth type"
expect "kestova-scan --depth " ""
expect "kestova-scan --jobs=" ""
expect "kestova-scan -o data/l" "data/lib data/list.txt data/logs"
expect "kestova-scan --depth 1 data/l" "data/lib data/logs"
expect "kestova-scan --help " ""
# The window: its own options, files after --import until the next option, folders otherwise.
expect "kestova --" "--help --import --version"
expect "kestova -E" "-Embedding"
expect "kestova --import data/l" "data/lib data/list.txt data/logs"
expect "kestova --import data/list.txt data/l" "data/lib data/list.txt data/logs"
expect "kestova data/l" "data/lib data/logs"
expect "kestova --import data/list.txt -Embedding data/l" "data/lib data/logs"

if ((failures)); then exit 1; fi
echo "completion: all cases passed"
