#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the chart screenshot tool and saves a picture of a scanned fixture with the tree and all
# three charts side by side.
#   tools/chart-screenshot.sh [OUTPUT.png]   (default: build/chart-screenshot.png)
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
cmake -S "$here" -B "$build" -G Ninja >/dev/null
ninja -C "$build" kestova-chart-screenshot >/dev/null
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/tools/kestova-chart-screenshot" \
    "${1:-$build/chart-screenshot.png}"
