#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the print tool, prints a scanned fixture tree with its size chart to PDF and renders
# pages 1 and 2 as PNG pictures (with pdftoppm, installed when missing).
#   tools/print-pages.sh [OUTPUT-FOLDER]   (default: build/print-pages)
# Leaves pages.pdf, page-1.png, page-2.png and preview.png (the Print Preview window) in the folder.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
out=${1:-$build/print-pages}
if ! command -v pdftoppm >/dev/null 2>&1; then
  as_root=""
  [ "$(id -u)" -eq 0 ] || as_root=sudo
  $as_root apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq --no-install-recommends poppler-utils >/dev/null
fi
cmake -S "$here" -B "$build" -G Ninja >/dev/null
ninja -C "$build" kestova-print-pages >/dev/null
mkdir -p "$out"
rm -f "$out"/page-*.png
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/tools/kestova-print-pages" "$out/pages.pdf" \
    "$out/preview.png"
pdftoppm -png -r "${DPI:-100}" -f 1 -l 2 "$out/pages.pdf" "$out/page"
# pdftoppm numbers pages with as many digits as the document needs; keep the names fixed.
for f in "$out"/page-*.png; do
  n=$(basename "$f" .png | sed 's/^page-0*//')
  [ "$f" = "$out/page-$n.png" ] || mv "$f" "$out/page-$n.png"
done
ls "$out"/page-*.png "$out/preview.png"
