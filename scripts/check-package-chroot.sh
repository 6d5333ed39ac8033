#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages into a clean Debian 12 made by mmdebstrap (it needs a Debian
# mirror) and checks them there: kestova-scan alone brings no Qt and scans /usr; with kestova
# too (without its Recommends) the window starts under Xvfb; purging both leaves no file of
# theirs behind.
# Usage: scripts/check-package-chroot.sh [FOLDER_WITH_DEBS]   (default: build a fresh set with
#   scripts/package.sh into build/chroot-package)
#   KESTOVA_MIRROR: the mirror (default http://deb.debian.org/debian)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" chroot
if [[ $# -gt 0 ]]; then
  debs=$(cd "$1" && pwd)
else
  debs="$top/build/chroot-package"
  rm -rf "$debs" && "$top/scripts/package.sh" "$debs" >/dev/null
fi
arch=$(dpkg --print-architecture)
scan=$(ls "$debs"/kestova-scan_*_"$arch".deb) window=$(ls "$debs"/kestova_*_"$arch".deb)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$scan" "$window" "$work/"

# What runs inside the new system, as root, with /proc, /sys and /dev mounted by mmdebstrap.
cat >"$work/inside.sh" <<'INSIDE'
set -euo pipefail
fail() { echo "check-package-chroot: $*" >&2; exit 1; }
export DEBIAN_FRONTEND=noninteractive
cd /tmp/kestova
apt-get update -qq
# The files of the clean system, to compare with after the purge (dpkg's and apt's own records
# and the logs change with every install).
snapshot() {
  find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /tmp -o -path /run \
    -o -path /var/lib/dpkg -o -path /var/lib/apt -o -path /var/cache -o -path /var/log \
    -o -path /var/lib/systemd -o -path /etc/ld.so.cache \) -prune -o -print | sort
}
before=$(dpkg-query -W -f '${Package}\n' | wc -l)
snapshot >/tmp/files-before

echo "== kestova-scan alone" >&2
apt-get install -y -qq ./kestova-scan_*.deb >/dev/null
added=$(($(dpkg-query -W -f '${Package}\n' | wc -l) - before))
echo "kestova-scan installed $added package(s) in all" >&2
! dpkg-query -W -f '${Package}\n' | grep -i 'qt' || fail "kestova-scan brought Qt"
kestova-scan --depth 1 /usr | tr -d '\r' | grep -q $'^\.\.bin\t' || fail "kestova-scan --depth 1 /usr"
man -w kestova-scan >/dev/null 2>&1 || [[ -f /usr/share/man/man1/kestova-scan.1.gz ]] ||
  fail "no manual page"

echo "== kestova too, the window under Xvfb (without its Recommends: no Liberation fonts)" >&2
apt-get install -y -qq --no-install-recommends ./kestova_*.deb xvfb xauth >/dev/null
! dpkg-query -W -f '${Package} ${Status}\n' fonts-liberation 2>/dev/null | grep -q ' installed$' ||
  fail "fonts-liberation came in although only recommended"
HOME=/tmp/home XDG_CONFIG_HOME=/tmp/home/config QT_QPA_PLATFORM=xcb timeout 120 \
  xvfb-run -a kestova --bench-startup -Embedding 2>/tmp/window.log | grep -q '^first-paint-ns ' ||
  { cat /tmp/window.log >&2; fail "the window did not open under Xvfb"; }
kestova --version

echo "== purge" >&2
apt-get purge -y -qq kestova kestova-scan xvfb xauth >/dev/null
apt-get autoremove --purge -y -qq >/dev/null
snapshot >/tmp/files-after
left=$(comm -13 /tmp/files-before /tmp/files-after)
[[ -z "$left" ]] || fail "left behind after the purge: $left"
[[ $(dpkg-query -W -f '${Package}\n' | wc -l) -eq $before ]] || fail "packages left after the purge"
echo "== chroot checks passed" >&2
INSIDE

mmdebstrap --variant=apt --mode="${KESTOVA_CHROOT_MODE:-auto}" --include=man-db \
  --customize-hook="mkdir -p \"\$1/tmp/kestova\"" \
  --customize-hook="copy-in $work/$(basename "$scan") $work/$(basename "$window") $work/inside.sh /tmp/kestova" \
  --customize-hook='chroot "$1" bash /tmp/kestova/inside.sh' \
  bookworm /dev/null "${KESTOVA_MIRROR:-http://deb.debian.org/debian}"
