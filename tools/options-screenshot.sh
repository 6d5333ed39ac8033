#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the screenshot tool and saves pictures of the Options sheet's pages, of New User Tips
# (both also in a font twice the size) and of the folder tree's context menu.
#   tools/options-screenshot.sh [OUTPUT_FOLDER]   (default: build/)
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
cmake -S "$here" -B "$build" -G Ninja >/dev/null
ninja -C "$build" -j"${JOBS:-6}" kestova-options-screenshot >/dev/null
out="${1:-$build}"
mkdir -p "$out"
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/tools/kestova-options-screenshot" "$out" large-text
