#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages and checks them as a user's system would see them: every source file
# states its licence; the versions agree; lintian --pedantic finds no errors or warnings;
# kestova-scan depends on no Qt package; unpacked into a throwaway root, both programs answer
# --version with the package's version, the window opens and finds its manual, and kestova-scan
# scans; the manual pages render without warnings; the desktop entry and the AppStream metadata
# validate; the bash completion completes both programs; the pictures the metadata shows are in
# the repository; a second build in another folder gives the same .deb files byte for byte.
# Usage: scripts/check-package.sh   (KESTOVA_PACKAGE_JOBS: build jobs, default all processors)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" test package
out="$top/build/test-package"
rm -rf "$out" && mkdir -p "$out"
fail() { echo "check-package: $*" >&2; exit 1; }

# Every source file starts with its SPDX licence line. Switched on by scripts/add-spdx.sh once it
# has added the lines to the files that were written before it.
spdx_required=yes
if [[ $spdx_required == yes ]]; then
  echo "== licence lines" >&2
  "$top/scripts/add-spdx.sh" --check || fail "source files without their SPDX line (scripts/add-spdx.sh adds it)"
fi

echo "== versions" >&2
version=$(sed -n 's/^project(Kestova VERSION \([^ ]*\) .*/\1/p' "$top/CMakeLists.txt")
[[ "$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)" == "$version" ]] ||
  fail "debian/changelog's version is not the project's $version"
changed=$(date -u -d "$(dpkg-parsechangelog -l "$top/debian/changelog" -S Date)" +%F)
grep -q "set(KESTOVA_RELEASE_DATE \"$changed\")" "$top/packaging/CMakeLists.txt" ||
  fail "packaging/CMakeLists.txt's KESTOVA_RELEASE_DATE is not debian/changelog's $changed"

echo "== dpkg-buildpackage" >&2
changes=$(KESTOVA_PACKAGE_STAGE="$out/stage-1" "$top/scripts/package.sh" "$out" | tail -n 1)
deb() { echo "$out/$1_${version}_$(dpkg --print-architecture).deb"; }
for package in kestova kestova-scan kestova-dbgsym kestova-scan-dbgsym; do
  [[ -f "$(deb $package)" ]] || fail "dpkg-buildpackage made no $(basename "$(deb $package)")"
done

echo "== lintian --pedantic $(basename "$changes")" >&2
# Errors and warnings fail; everything else is shown. (As root lintian says it would rather not be.)
status=0
report=$(lintian --pedantic --fail-on error,warning --display-info "$changes" 2>&1) || status=$?
grep -v 'running with root privileges' <<<"$report" >&2 || true
((status == 0)) || fail "lintian reports errors or warnings"

echo "== what a server installs" >&2
depends=$(dpkg-deb -f "$(deb kestova-scan)" Depends Recommends)
[[ "$depends" != *qt* && "$depends" != *fonts* ]] || fail "kestova-scan depends on the desktop: $depends"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
for package in kestova kestova-scan; do
  dpkg -x "$(deb $package)" "$root"
  [[ "$(dpkg-deb -f "$(deb $package)" Version)" == "$version" ]] || fail "$package's version is not $version"
  # The README the manual pages point to, in each package's documentation.
  [[ -f "$root/usr/share/doc/$package/README.md.gz" ]] || fail "$package has no README"
done

echo "== the unpacked programs" >&2
[[ "$("$root/usr/bin/kestova-scan" --version)" == "kestova-scan $version" ]] ||
  fail "kestova-scan --version does not say $version"
[[ "$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/kestova" --version)" == "kestova $version" ]] ||
  fail "kestova --version does not say $version"
# The window opens and paints once (settings kept inside the throwaway root).
XDG_CONFIG_HOME="$root/config" QT_QPA_PLATFORM=offscreen timeout 60 \
  "$root/usr/bin/kestova" --bench-startup -Embedding 2>/dev/null | grep "^first-paint-ns " >/dev/null ||
  fail "the unpacked kestova did not open its window"
# Help opens the manual where the package put it.
manual=/usr/share/doc/kestova/index.html
[[ -f "$root$manual" ]] && strings -e l "$root/usr/bin/kestova" | grep -xF "$manual" >/dev/null ||
  fail "kestova does not look for its manual at $manual, where the package puts it"
mkdir -p "$root/fixture/sub" && printf 'x%.0s' {1..1000} > "$root/fixture/sub/file"
rows=$("$root/usr/bin/kestova-scan" --depth 1 --files "$root/fixture" | tr -d '\r')
[[ "$rows" == *$'.sub\t1,000\t1'* ]] || fail "kestova-scan did not scan: $rows"

echo "== manual pages" >&2
for page in kestova kestova-scan; do
  file="$root/usr/share/man/man1/$page.1.gz"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
  [[ -z "$warnings" ]] || fail "man -l $page.1.gz: $warnings"
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$file" 2>/dev/null)
  [[ "$text" == *NAME*"$page"*SYNOPSIS*OPTIONS*EXIT\ STATUS* ]] || fail "$page.1.gz does not render"
  [[ "$text" == *"Kestova $version"* ]] || fail "$page.1.gz does not carry version $version"
done

echo "== desktop entry and AppStream metadata" >&2
desktop-file-validate "$root"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml
# The metadata and the desktop entry together, as a software centre reads them.
appstreamcli validate-tree --no-net "$root"
grep -q "<release version=\"$version\" date=\"$changed\"" "$root"/usr/share/metainfo/*.metainfo.xml ||
  fail "the metadata's release is not $version of $changed"
grep -q "<project_license>GPL-3.0-or-later</project_license>" "$root"/usr/share/metainfo/*.metainfo.xml ||
  fail "the metadata names no project licence"

# Every picture the metadata shows is in the repository, under 200 KB, and in the README.
for url in $(sed -n 's|.*<image>\(.*\)</image>.*|\1|p' "$root"/usr/share/metainfo/*.metainfo.xml); do
  picture="packaging/screenshots/${url##*/}"
  [[ -f "$top/$picture" ]] || fail "the metadata shows $url, but $picture is missing"
  (($(stat -c %s "$top/$picture") < 204800)) || fail "$picture is over 200 KB"
  grep -q "($picture)" "$top/README.md" || fail "the README does not show $picture"
done

echo "== bash completion" >&2
completions="$root/usr/share/bash-completion/completions"
cmp -s "$completions/kestova" "$completions/kestova-scan" || fail "the two completion files differ"
QT_QPA_PLATFORM=offscreen bash "$top/tests/packaging/completion-test.sh" \
  "$completions/kestova-scan" "$root/usr/bin/kestova-scan" "$root/usr/bin/kestova"

echo "== a second build in another folder" >&2
# The same sources built elsewhere (without the tests, which ship nothing) make the same bytes.
again="$out/again"
KESTOVA_PACKAGE_STAGE="$out/stage-2-elsewhere" DEB_BUILD_OPTIONS=nocheck \
  "$top/scripts/package.sh" "$again" >/dev/null
for package in kestova kestova-scan kestova-dbgsym kestova-scan-dbgsym; do
  first=$(deb $package)
  second="$again/$(basename "$first")"
  cmp -s "$first" "$second" || {
    command -v diffoscope >/dev/null && diffoscope --text - "$first" "$second" | head -n 60 >&2
    fail "$(basename "$first") differs between two builds in two folders"
  }
done
echo "== package checks passed" >&2
