#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Single-threaded kestova-scan against GNU du and the system-call floor, side by side, warm.
#
#   bench/compare-du.sh [RUNS]          (default 5 rounds)
#
# Trees: 100,000 files in 10,000 folders and 1,000,000 files in 100,000 folders, generated once
# under $KESTOVA_BENCH_DIR (default /var/tmp/kestova-bench). Prints median wall time, CPU time,
# peak memory, the ratios to du and to the floor, and kestova-scan's peak memory per folder.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
runs=${1:-5}
build_release

for tree_args in "small 10000 100000" "large 100000 1000000"; do
  read -r name folders files <<<"$tree_args"
  dir=$(tree "$name" "$folders" "$files")
  tools=(kestova du)
  [[ -n "$FLOOR" ]] && tools+=(floor)
  warm du -s -b --apparent-size -x "$dir"
  for ((i = 0; i < runs; i++)); do
    sample "$name-kestova" "$SCAN" --jobs 1 "$dir"
    sample "$name-du" du -s -b --apparent-size -x "$dir"
    [[ -n "$FLOOR" ]] && sample "$name-floor" "$FLOOR" -j 1 "$dir"
  done
  summarise "${tools[@]/#/$name-}"
  paths=$(find "$dir" -xdev -type d -printf '%p\n' | awk '{ n++; len += length($0) + 1 } END { printf "%d %d", n, len }')
  read -r nfolders pathbytes <<<"$paths"
  echo
  echo "$name tree: $files files, $nfolders folders, warm cache, median of $runs"
  printf '%-22s %8s %8s %10s\n' tool wall_s cpu_s peak_MiB
  for t in "${tools[@]}"; do
    printf '%-22s %8s %8s %10.1f\n' "$t" "${WALL[$name-$t]}" "${CPU[$name-$t]}" "$(awk -v k="${RSS[$name-$t]}" 'BEGIN { print k / 1024 }')"
  done
  echo "kestova-scan / du:    $(ratio "${WALL[$name-kestova]}" "${WALL[$name-du]}")"
  [[ -n "$FLOOR" ]] && echo "kestova-scan / floor: $(ratio "${WALL[$name-kestova]}" "${WALL[$name-floor]}")"
  awk -v rss="${RSS[$name-kestova]}" -v n="$nfolders" -v p="$pathbytes" 'BEGIN {
    printf "kestova-scan peak memory: %.0f bytes per folder (%.0f without the paths themselves)\n",
      rss * 1024 / n, (rss * 1024 - p) / n }'
done
