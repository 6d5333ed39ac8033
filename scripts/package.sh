#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages kestova-scan and kestova (and their -dbgsym packages) with
# dpkg-buildpackage from the source package in debian/: a copy of the tree as a clean clone has
# it (the files git knows, new ones that are not ignored included) is built in a folder of its
# own, with the tests unless DEB_BUILD_OPTIONS says nocheck. The .deb files, .buildinfo and
# .changes land in OUTPUT_FOLDER; the last line printed is the .changes file.
# Install them with `apt-get install ./kestova-scan_*.deb ./kestova_*.deb`.
# Usage: scripts/package.sh [OUTPUT_FOLDER]   (default: the top of the source tree)
#   KESTOVA_PACKAGE_JOBS: build jobs (default all processors)
#   KESTOVA_PACKAGE_STAGE: the folder the copy is built in (default build/package)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$top}" && cd "${1:-$top}" && pwd)
"$top/scripts/install-deps.sh" package
jobs=${KESTOVA_PACKAGE_JOBS:-$(nproc)}
version=$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)
stage=${KESTOVA_PACKAGE_STAGE:-$top/build/package}
source="$stage/kestova-$version"
rm -rf "$stage" && mkdir -p "$source"

# The copy: what git tracks and what it would add, or the whole tree but its builds outside git.
if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$top" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [[ -e $file ]] && printf '%s\0' "$file"; done |
    tar --null -T - -cf -) | tar -C "$source" -xf -
else
  tar -C "$top" --exclude=./build -cf - . | tar -C "$source" -xf -
fi

# dpkg-buildpackage runs from the top of the copy, so that dpkg-buildflags maps that folder with
# -ffile-prefix-map; its output goes to the folder above, the stage.
(cd "$source" && DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" \
  dpkg-buildpackage -us -uc -b >"$stage/build.log" 2>&1) ||
  { tail -n 60 "$stage/build.log" >&2; echo "package: dpkg-buildpackage failed ($stage/build.log)" >&2; exit 1; }
changes=$(ls "$stage"/kestova_"$version"_*.changes)
cp "$stage"/*.deb "$stage"/*.buildinfo "$changes" "$out/"
echo "$out/$(basename "$changes")"
