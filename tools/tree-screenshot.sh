#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the screenshot tool and saves a picture of an expanded fixture tree.
#   tools/tree-screenshot.sh [OUTPUT.png]   (default: build/tree-screenshot.png)
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
cmake -S "$here" -B "$build" -G Ninja >/dev/null
ninja -C "$build" kestova-tree-screenshot >/dev/null
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/tools/kestova-tree-screenshot" \
    "${1:-$build/tree-screenshot.png}"
