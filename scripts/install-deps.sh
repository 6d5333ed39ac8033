#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Kestova needs to build, test and benchmark, when missing.
# Usage: scripts/install-deps.sh [build|test|bench|package|chroot]...   (default: build)
# Runs apt-get as root, or through sudo otherwise.
set -euo pipefail

build=(cmake ninja-build g++ pkg-config googletest qt6-base-dev libgl-dev fonts-liberation)
build+=(libsqlite3-dev)  # the snapshot store
build+=(libpq-dev)  # the shared history on a PostgreSQL server
build+=(qt6-base-private-dev)  # the folder tree sizes Qt's list of its rows
test=("${build[@]}" xvfb xauth poppler-utils)
test+=(sqlite3)  # the snapshot tests read and damage files with the real client
test+=(libpq-dev postgresql)  # the shared-history tests start a private server (initdb, pg_ctl)
bench=("${build[@]}" libbenchmark-dev ncdu gdu time)
# ncdu JSON import and export: compression libraries, and the real tools the tests run.
build+=(zlib1g-dev libzstd-dev)
test+=(zlib1g-dev libzstd-dev ncdu gdu zstd)
test+=(clang libclang-rt-14-dev)  # libFuzzer over the ncdu reader (scripts/fuzz.sh)
test+=(clang-format)  # the layout of changed lines (scripts/check-format.sh)
bench+=(zlib1g-dev libzstd-dev zstd)
# The Debian packages (scripts/package.sh: debian/control's Build-Depends, the tests included)
# and the test script's checks of them.
package=("${build[@]}" debhelper dpkg-dev file)
package+=(poppler-utils sqlite3 ncdu gdu zstd bash-completion)
test+=(debhelper dpkg-dev file lintian desktop-file-utils appstream man-db bash-completion)
test+=(diffoscope-minimal)  # names the bytes that differ when two package builds do
# Installing the packages into a clean Debian 12 (scripts/check-package-chroot.sh).
chroot=(mmdebstrap)
test+=(prometheus)  # promtool checks the metrics kestova-scan writes
test+=(systemd)  # systemd-analyze verify checks the scheduled scans' units
test+=(weston qt6-wayland)  # the window under a headless Wayland compositor

wanted=()
for group in "${@:-build}"; do
  case "$group" in
    build) wanted+=("${build[@]}") ;;
    test) wanted+=("${test[@]}") ;;
    bench) wanted+=("${bench[@]}") ;;
    package) wanted+=("${package[@]}") ;;
    chroot) wanted+=("${chroot[@]}") ;;
    *) echo "install-deps: unknown group '$group' (build, test, bench, package, chroot)" >&2; exit 2 ;;
  esac
done

missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

# De-duplicate while keeping the order.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk '!seen[$0]++')
echo "install-deps: installing ${missing[*]}" >&2
as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
