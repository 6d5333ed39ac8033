#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The scheduled scans' units: systemd-analyze finds nothing to say about them, and the service's
# command, run with the defaults file, saves a snapshot and writes metrics promtool accepts.
# Usage: systemd-units-test.sh PACKAGING_DIR KESTOVA_SCAN
set -uo pipefail
packaging=$(realpath "$1") scan=$(realpath "$2")
for tool in systemd-analyze systemd-escape promtool; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh test"; exit 1; }
done
fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The units as installed, the program where the build put it, one instance of each.
units=$fixture/units
mkdir -p "$units" "$fixture/tree/srv/www/img/big" "$fixture/metrics" "$fixture/data"
head -c 5000 /dev/zero >"$fixture/tree/srv/www/img/big/page"
sed "s|@CMAKE_INSTALL_FULL_BINDIR@|${scan%/*}|" "$packaging/kestova-scan@.service.in" \
  >"$units/kestova-scan@.service"
cp "$packaging/kestova-scan@.timer" "$units/"
instance=$(systemd-escape --path "$fixture/tree/srv")
ln -s kestova-scan@.service "$units/kestova-scan@$instance.service"
ln -s kestova-scan@.timer "$units/kestova-scan@$instance.timer"
said=$(systemd-analyze verify --man=no "$units/kestova-scan@$instance.service" \
  "$units/kestova-scan@$instance.timer" 2>&1) || fail "systemd-analyze verify: $said"
[[ -z $said ]] || fail "systemd-analyze verify said: $said"

# The service's command line with the defaults file's settings, as systemd expands it: $VAR
# split into words, ${VAR} one word, %i the escaped instance, %f the folder.
# shellcheck disable=SC1091
source "$packaging/kestova-scan.default"
KESTOVA_METRICS_DIR=$fixture/metrics
command=$(sed -n 's/^ExecStart=//p' "$units/kestova-scan@.service")
command=${command//'%i'/$instance}
command=${command//'%f'/$fixture/tree/srv}
command=${command//'${KESTOVA_METRICS_DIR}'/$KESTOVA_METRICS_DIR}
command=${command//'$KESTOVA_SCAN_OPTIONS'/$KESTOVA_SCAN_OPTIONS}
XDG_DATA_HOME=$fixture/data bash -c "$command" || fail "the service's command failed: $command"
metrics=$fixture/metrics/kestova-$instance.prom
[[ -s $metrics ]] || fail "no metrics in $metrics"
promtool check metrics <"$metrics" || fail "promtool refused $metrics"
grep -q "path=\"$fixture/tree/srv/www/img/\"" "$metrics" || fail "no folder at depth 2"
! grep -q "img/big/" "$metrics" || fail "a folder below depth 2"
[[ -s $fixture/data/Kestova/snapshots.sqlite ]] || fail "no snapshot saved"

[[ $failures -eq 0 ]] && echo "systemd units: ok"
exit $((failures > 0))
