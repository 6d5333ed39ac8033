#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How late the main window's once-a-second progress tick runs while a scan of the large tree
# (1,000,000 files in 100,000 folders) goes on: kestova opens with the tree's folder on its command
# line, scans it when the splash closes, logs every tick's distance to the previous one and
# closes at the first "Ready". The scanned folder is opened KESTOVA_BENCH_EXPAND levels deep
# (default 2), so that every tick redraws the charts of a few hundred rows.
# With --cold the page cache is dropped before each run, so the scan reads the disk and lasts longer.
# Usage: bench/tick-lateness.sh [--cold] [RUNS]   (default 3)
set -euo pipefail
source "$(dirname "$0")/window.sh"
cold=0
[[ ${1:-} == --cold ]] && { cold=1; shift; }
runs=${1:-3}
build_window
start_x
dir=$(tree large 100000 1000000)
for run in $(seq "$runs"); do
  config=$(fresh_config)
  log=$(mktemp)
  [[ $cold -eq 1 ]] && drop_caches
  KESTOVA_BENCH_EXPAND=${KESTOVA_BENCH_EXPAND:-2} KESTOVA_TICK_LOG="$log" KESTOVA_EXIT_WHEN_READY=1 XDG_CONFIG_HOME="$config" \
    timeout 600 "$KESTOVA" "$dir" >/dev/null 2>&1
  awk -v run="$run" '{ n++; late = $1 - 1000; if (late > max) max = late; sum += $1 }
    END { printf "run %d: %d ticks, mean interval %.1f ms, max lateness %.1f ms\n", run, n, sum / n, max }' "$log"
  rm -rf "$config" "$log"
done
