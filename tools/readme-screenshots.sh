#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the program and renders the pictures that the README and the AppStream metadata show,
# under a virtual X server, from a generated home folder: the window with all three charts during
# a scan, a finished scan sorted by size, the Options sheet, a print preview, the treemap by type
# and by growth, the window under a dark theme and at twice the scale (QT_SCALE_FACTOR=2). Each
# picture must stay under 200 KB (they are kept in the repository).
#   tools/readme-screenshots.sh [OUTPUT-FOLDER]   (default: packaging/screenshots)
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh" test
build="$here/build/pictures"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target kestova-readme-screenshots >/dev/null
out=${1:-$here/packaging/screenshots}
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
    "$build/tools/kestova-readme-screenshots" "$out"
QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 xvfb-run -a -s "-screen 0 1280x800x24" \
    "$build/tools/kestova-readme-screenshots" "$out" scaled
for picture in scanning sorted-by-size options print-preview treemap-by-type treemap-by-growth \
    dark-theme scale-2; do
    size=$(stat -c %s "$out/$picture.png")
    if [ "$size" -ge 204800 ]; then
        echo "readme-screenshots: $picture.png is $size bytes, over 200 KB" >&2
        exit 1
    fi
done
