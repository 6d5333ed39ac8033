#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Gives every tracked source file its licence line, where it has none yet:
#   "// SPDX-License-Identifier: GPL-3.0-or-later"  first line of .cpp, .h and .h.in files;
#   "# SPDX-License-Identifier: GPL-3.0-or-later"   after the "#!" line of scripts (first line of
#                                                   .bash files), first line of CMakeLists.txt
#                                                   and .cmake files.
# Running it again changes nothing. It then switches on the check in scripts/check-package.sh.
# Usage: scripts/add-spdx.sh [--check]   (--check: only list the files without it; 1 if any)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
licence="SPDX-License-Identifier: GPL-3.0-or-later"
check=no
[[ "${1:-}" == --check ]] && check=yes

# The comment a file's licence line takes ("//" or "#") and whether it goes after a "#!" line;
# nothing for a file that needs none.
style_of() {
  case "$1" in
    *.cpp | *.h | *.h.in) echo "// first" ;;
    CMakeLists.txt | */CMakeLists.txt | *.cmake | *.bash) echo "# first" ;;
    *) [[ "$(head -c 2 "$1")" == "#!" ]] && echo "# after-shebang" ;;
  esac
}

missing=0
while IFS= read -r -d '' file; do
  [[ -f "$file" && ! -L "$file" ]] || continue
  style=$(style_of "$file") || continue
  [[ -n "$style" ]] || continue
  read -r comment place <<<"$style"
  # Already there: the first line, or the second after a "#!" line.
  head -n 2 "$file" | grep -qF "$licence" && continue
  if [[ $check == yes ]]; then
    echo "$file"
    missing=$((missing + 1))
    continue
  fi
  line="$comment $licence"
  if [[ $place == after-shebang ]]; then
    sed -i "1a $line" "$file"
  elif [[ $comment == // ]]; then
    # A blank line after it, so that the file's own first comment stays a block of its own.
    content=$(cat "$file"; echo x)
    printf '%s\n\n%s' "$line" "${content%x}" >"$file"
  else
    sed -i "1i $line" "$file"
  fi
done < <(git ls-files -z)

if [[ $check == yes ]]; then
  ((missing == 0)) || { echo "add-spdx: $missing file(s) without \"$licence\"" >&2; exit 1; }
  exit 0
fi
sed -i 's/^spdx_required=no$/spdx_required=yes/' scripts/check-package.sh
echo "add-spdx: every tracked source file states its licence; scripts/check-package.sh checks it" >&2
