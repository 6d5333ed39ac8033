#!/usr/bin/env bash
# Builds the Debian package and checks it as a user's system would see it: lintian finds no
# errors; unpacked into a throwaway root, both programs answer --version with the package's
# version, the window opens and finds its manual, and kestova-scan scans; the manual pages render
# without warnings; the desktop entry and the AppStream metadata validate; the bash completion
# completes; the pictures the metadata shows are in the repository.
# Usage: scripts/check-package.sh   (KESTOVA_PACKAGE_JOBS: build jobs, default all processors)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" test package
out="$top/build/test-package"
rm -rf "$out" && mkdir -p "$out"
deb=$("$top/scripts/package.sh" "$out" | tail -n 1)
fail() { echo "check-package: $*" >&2; exit 1; }

echo "== lintian $(basename "$deb")" >&2
# Errors fail; warnings and notes are shown. (As root lintian says it would rather not be.)
status=0
report=$(lintian --fail-on error --display-info "$deb" 2>&1) || status=$?
grep -v 'running with root privileges' <<<"$report" >&2 || true
((status == 0)) || fail "lintian reports errors"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
version=$(dpkg-deb -f "$deb" Version)
[[ "$version" == "$(sed -n 's/^project(Kestova VERSION \([^ ]*\) .*/\1/p' "$top/CMakeLists.txt")" ]] ||
  fail "package version $version is not the project's"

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
grep -q "<release version=\"$version\"" "$root"/usr/share/metainfo/*.metainfo.xml ||
  fail "the metadata's release is not $version"

# Every picture the metadata shows is in the repository, under 200 KB, and in the README.
for url in $(sed -n 's|.*<image>\(.*\)</image>.*|\1|p' "$root"/usr/share/metainfo/*.metainfo.xml); do
  picture="packaging/screenshots/${url##*/}"
  [[ -f "$top/$picture" ]] || fail "the metadata shows $url, but $picture is missing"
  (($(stat -c %s "$top/$picture") < 204800)) || fail "$picture is over 200 KB"
  grep -q "($picture)" "$top/README.md" || fail "the README does not show $picture"
done

echo "== bash completion" >&2
bash "$top/tests/packaging/completion-test.sh" \
  "$root/usr/share/bash-completion/completions/kestova-scan" "$root/usr/bin/kestova-scan"
echo "== package checks passed" >&2
