#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The cost of what a scan notes and skips: kestova-scan on the large benchmark tree plain, with
# three skip patterns that match nothing there (two names, one whole path), and, when
# KESTOVA_BASE_SCAN names an older kestova-scan, that program too. One thread and the default,
# rounds interleaved, warm cache; medians of wall and CPU time, and each as a ratio to plain.
#
#   [KESTOVA_BASE_SCAN=/path/to/kestova-scan] bench/compare-steering.sh [RUNS]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
runs=${1:-7}
build_release
dir=$(tree large 100000 1000000)
patterns=(--exclude node_modules --exclude '*.cache' --exclude "$dir/nowhere/*")
declare -A cmd=(
  [plain-j1]="$SCAN --jobs 1 $dir"
  [patterns-j1]="$SCAN --jobs 1 ${patterns[*]} $dir"
  [plain]="$SCAN $dir"
  [patterns]="$SCAN ${patterns[*]} $dir"
)
order=(plain-j1 patterns-j1 plain patterns)
if [[ -n "${KESTOVA_BASE_SCAN:-}" ]]; then
  cmd[base-j1]="$KESTOVA_BASE_SCAN --jobs 1 $dir"
  cmd[base]="$KESTOVA_BASE_SCAN $dir"
  order=(base-j1 plain-j1 patterns-j1 base plain patterns)
fi
warm "$SCAN" "$dir"
for ((i = 0; i < runs; i++)); do
  for t in "${order[@]}"; do
    # shellcheck disable=SC2086
    sample "$t" ${cmd[$t]}
  done
done
summarise "${order[@]}"
echo "large tree, warm cache, median of $runs"
printf '%-12s %8s %8s %10s %8s\n' run wall_s cpu_s peak_MiB wall/plain
for t in "${order[@]}"; do
  ref=plain; [[ $t == *-j1 ]] && ref=plain-j1
  printf '%-12s %8s %8s %10.1f %8s\n' "$t" "${WALL[$t]}" "${CPU[$t]}" \
    "$(awk -v k="${RSS[$t]}" 'BEGIN { print k / 1024 }')" "$(ratio "${WALL[$t]}" "${WALL[$ref]}")"
done
