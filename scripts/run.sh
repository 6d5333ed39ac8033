#!/usr/bin/env bash
# Builds Kestova and runs kestova-scan on a folder (default: your home folder).
# Usage: scripts/run.sh [kestova-scan options] [FOLDER]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" build
build="$top/build/release"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target kestova-scan
[[ $# -gt 0 ]] || set -- --depth 1 "$HOME"
exec "$build/cli/kestova-scan" "$@"
