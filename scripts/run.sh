#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Kestova and opens its window, with any folders given put at the top of the folder tree
# (the first is scanned when the splash picture closes).
# Usage: scripts/run.sh [FOLDER...]
#        scripts/run.sh --scan [kestova-scan options] [FOLDER]   (the scanner without a window;
#                                                                 default: your home folder)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# With --scan, standard output is the scanner's rows alone (run.sh --scan ... > rows.tsv): what
# the dependency check and the build say goes to standard error.
if [[ ${1:-} == --scan ]]; then
  exec {rows}>&1 1>&2
fi
"$top/scripts/install-deps.sh" build
build="$top/build/release"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
if [[ ${1:-} == --scan ]]; then
  shift
  cmake --build "$build" --target kestova-scan
  [[ $# -gt 0 ]] || set -- --depth 1 "$HOME"
  exec "$build/cli/kestova-scan" "$@" 1>&"$rows" {rows}>&-
fi
cmake --build "$build" --target kestova
exec "$build/shell/kestova" "$@"
