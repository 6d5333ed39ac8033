#!/usr/bin/env bash
# Checks every source file's #include lines against the layer table of the design: a folder may
# include its own folder and the layers below it, never one above or beside it, and the Qt-free
# layers include no Qt header. Prints each upward include and fails when there is one.
#
#   shell/                                   7
#   tree/  charts/  (never each other)       6
#   document/  cli/ (never each other)       5
#   history/                                 4
#   interchange/                             3
#   engine/                                  2
#   platform/ (fs, threads, ui, shell)       1
#   resources/                               0
#   platform/ProgramVersion.h (generated)   -1
#
# Usage: scripts/check-layers.sh [SOURCE-ROOT]
set -uo pipefail
top=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$top" || exit 2

# Prints "rank group" of a path inside the source tree, or nothing for a folder outside the table.
layer_of() {
  case "$1" in
    platform/ProgramVersion.h) echo "-1 version" ;;
    shell/*) echo "7 shell" ;;
    tree/*) echo "6 tree" ;;
    charts/*) echo "6 charts" ;;
    document/*) echo "5 document" ;;
    cli/*) echo "5 cli" ;;
    history/*) echo "4 history" ;;
    interchange/*) echo "3 interchange" ;;
    engine/*) echo "2 engine" ;;
    platform/*) echo "1 platform" ;;
    resources/*) echo "0 resources" ;;
  esac
}

qt_free() {
  case "$1" in
    engine/* | history/* | interchange/* | platform/fs/* | platform/threads/*) return 0 ;;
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
