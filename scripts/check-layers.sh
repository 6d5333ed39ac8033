#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks every source file's #include lines against the layer table of the design: a folder may
# include its own folder and the layers below it, never one above or beside it, and the Qt-free
# layers include no Qt header. Prints each upward include and fails when there is one.
#
#   shell/                                          12
#   tree/  charts/  (never each other)              11
#   options/                                        10
#   document/  cli/ (never each other)               9
#   history/                                         8
#   treemap/                                         7
#   interchange/                                     6
#   engine/                                          5
#   platform/ui/  platform/shell/ (never each other) 4
#   platform/fs/                                     3
#   platform/threads/                                2
#   resources/                                       1
#   platform/ProgramVersion.h (generated)            0
#
# An include path that holds "." or ".." as a component is refused: "engine/../tree/X.h" would
# otherwise pass as engine's.
#
# Usage: scripts/check-layers.sh [SOURCE-ROOT]
set -uo pipefail
top=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$top" || exit 2

# Prints "rank group" of a path inside the source tree, or nothing for a folder outside the table.
layer_of() {
  case "$1" in
    platform/ProgramVersion.h) echo "0 version" ;;
    shell/*) echo "12 shell" ;;
    tree/*) echo "11 tree" ;;
    charts/*) echo "11 charts" ;;
    options/*) echo "10 options" ;;
    document/*) echo "9 document" ;;
    cli/*) echo "9 cli" ;;
    history/*) echo "8 history" ;;
    treemap/*) echo "7 treemap" ;;
    interchange/*) echo "6 interchange" ;;
    engine/*) echo "5 engine" ;;
    platform/ui/*) echo "4 platform-ui" ;;
    platform/shell/*) echo "4 platform-shell" ;;
    platform/fs/*) echo "3 platform-fs" ;;
    platform/threads/*) echo "2 platform-threads" ;;
    platform/*) echo "2 platform" ;;
    resources/*) echo "1 resources" ;;
  esac
}

qt_free() {
  case "$1" in
    engine/* | history/* | treemap/* | interchange/* | platform/fs/* | platform/threads/*) return 0 ;;
  esac
  return 1
}

failures=0
while IFS= read -r file; do
  read -r rank group <<<"$(layer_of "$file")"
  [[ -n ${rank:-} ]] || continue
  while IFS= read -r line; do
    number=${line%%:*}
    text=${line#*:}
    if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<(Q[A-Za-z]*)[/\>] ]]; then
      if qt_free "$file"; then
        echo "$file:$number: ${BASH_REMATCH[1]} in a layer without Qt" >&2
        failures=$((failures + 1))
      fi
      continue
    fi
    [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
    target=${BASH_REMATCH[1]}
    if [[ /$target/ == */../* || /$target/ == */./* ]]; then
      echo "$file:$number: includes $target (a path through \".\" or \"..\" hides its layer)" >&2
      failures=$((failures + 1))
      continue
    fi
    read -r trank tgroup <<<"$(layer_of "$target")"
    [[ -n ${trank:-} ]] || continue
    [[ $tgroup == "$group" ]] && continue
    if ((trank >= rank)); then
      echo "$file:$number: includes $target ($tgroup is not below $group)" >&2
      failures=$((failures + 1))
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file")
done < <(git ls-files -- '*.h' '*.cpp' '*.h.in' 2>/dev/null || find . -name '*.h' -o -name '*.cpp')

if ((failures > 0)); then
  echo "check-layers: $failures include(s) against the layer table" >&2
  exit 1
fi
echo "check-layers: every include points down the layer table" >&2
