#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the program and saves pictures of it under a virtual X server: the main window at
# 1280 x 800 over a scanned fixture, the splash picture, About, New User Tips and every menu.
#   tools/shell-screenshots.sh [OUTPUT-FOLDER]   (default: build/screenshots)
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
cmake -S "$here" -B "$build" -G Ninja >/dev/null
ninja -C "$build" kestova-shell-screenshot >/dev/null
out=${1:-$build/screenshots}
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
    "$build/tools/kestova-shell-screenshot" "$out"
