#!/usr/bin/env bash
# Builds the Debian package kestova_<version>_<arch>.deb: both programs built with Debian's
# compiler and linker flags, installed under /usr, with the desktop entry, icons, manual, manual
# pages, AppStream metadata and bash completion. Install it with `apt-get install ./kestova_*.deb`.
# Usage: scripts/package.sh [OUTPUT_FOLDER]   (default: the top of the source tree)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$top}" && cd "${1:-$top}" && pwd)
"$top/scripts/install-deps.sh" package
build="$top/build/package"
jobs=${KESTOVA_PACKAGE_JOBS:-$(nproc)}

# Debian's hardening flags (stack protector, fortified functions, position independence,
# relocations read-only and bound at start).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" -j "$jobs"
# A fresh package each time: CPack would otherwise keep files of an earlier install step.
rm -rf "$build/_CPack_Packages"
(cd "$build" && cpack -G DEB -B "$build/deb" >/dev/null)
deb=$(ls "$build"/deb/kestova_*.deb)
cp "$deb" "$out/"
echo "$out/$(basename "$deb")"
