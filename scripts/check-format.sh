#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that the C++ lines changed since BASE are laid out as .clang-format says (the code
# before BASE is not reformatted wholesale, so that history stays readable; a line a change
# touches is put right with it). Prints the layout clang-format wants and fails when a changed
# line differs; `scripts/check-format.sh --fix` rewrites those lines in the work tree instead.
#
# Usage: scripts/check-format.sh [--fix] [BASE]   (BASE: KESTOVA_FORMAT_BASE, else the commit
#        before the layout was first checked)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
fix=
if [[ ${1:-} == --fix ]]; then fix=-i; shift; fi
base=${1:-${KESTOVA_FORMAT_BASE:-ada3904}}
if ! git rev-parse -q --verify "$base^{commit}" >/dev/null; then
  echo "check-format: $base is not in this clone (a shallow one?); layout not checked" >&2
  exit 0
fi
command -v clang-format-diff >/dev/null || { echo "check-format: clang-format-diff is missing" >&2; exit 2; }
out=$(git diff -U0 --no-color "$base" -- '*.cpp' '*.h' | clang-format-diff -p1 $fix)
if [[ -n $out ]]; then
  printf '%s\n' "$out"
  echo "check-format: changed lines differ from .clang-format (scripts/check-format.sh --fix)" >&2
  exit 1
fi
echo "check-format: every changed line is laid out as .clang-format says" >&2
