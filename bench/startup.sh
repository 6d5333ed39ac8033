#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How long kestova takes from the command to the first paint of its window (splash and frame),
# on a first start (no settings) under a virtual X server.
# Usage: bench/startup.sh [RUNS]   (default 15)
set -euo pipefail
source "$(dirname "$0")/window.sh"
runs=${1:-15}
build_window
start_x
times=()
for _ in $(seq "$runs"); do
  config=$(fresh_config)
  start=$(date +%s%N)
  painted=$(XDG_CONFIG_HOME="$config" "$KESTOVA" --bench-startup 2>/dev/null | awk '/^first-paint-ns/ { print $2 }')
  rm -rf "$config"
  [[ -n "$painted" ]] || { echo "startup: no paint reported" >&2; exit 1; }
  times+=("$(awk -v a="$start" -v b="$painted" 'BEGIN { printf "%.1f", (b - a) / 1e6 }')")
done
printf '%s\n' "${times[@]}" | sort -g | awk '{ v[NR] = $1 } END {
  m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "first paint after the command: median %.1f ms, min %.1f ms, max %.1f ms (%d runs)\n", m, v[1], v[NR], NR }'
