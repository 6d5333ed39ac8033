#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The cost of counting hard links once and of real disk usage, on the large tree (no hard
# links), with all processors and with one thread, warm, interleaved.
#
#   bench/compare-links.sh [RUNS]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
runs=${1:-7}
build_release
dir=$(tree large 100000 1000000)
warm "$SCAN" "$dir"
for jobs in "$(nproc)" 1; do
  variants=(plain links-once disk-usage both)
  declare -A opts=([plain]="" [links-once]="--count-links-once" [disk-usage]="--disk-usage"
                   [both]="--count-links-once --disk-usage")
  for ((i = 0; i < runs; i++)); do
    for v in "${variants[@]}"; do
      # shellcheck disable=SC2086
      sample "j$jobs-$v" "$SCAN" --jobs "$jobs" ${opts[$v]} "$dir"
    done
  done
  summarise "${variants[@]/#/j$jobs-}"
  echo
  echo "large tree, --jobs $jobs, warm, median of $runs"
  for v in "${variants[@]}"; do
    printf '%-12s %6s s  (%s x plain)\n' "$v" "${WALL[j$jobs-$v]}" "$(ratio "${WALL[j$jobs-$v]}" "${WALL[j$jobs-plain]}")"
  done
done
