#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# kestova-scan against the tools users have today, side by side in one run.
#
#   bench/compare.sh [--cold] [--runs N] [--trees small,large] [--pinned-only|--all-only]
#
# Tools: kestova-scan with 1 thread and with its default, GNU du -s -b --apparent-size -x,
# ncdu -x -0 -o /dev/null, gdu -n -p -x, and the system-call floor (../shared/bench/floor.c)
# with 1 thread and with as many threads as kestova-scan uses. Each round runs every tool once,
# interleaved. First with all processors, then pinned to two (taskset -c 0,1). --cold drops the
# page cache before every run (root, or sudo). Prints medians of wall time, CPU time (user+sys)
# and peak memory, then each kestova-scan time as a ratio to every other tool.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
runs=5 cold=0 trees=small,large modes="all pinned"
while [[ $# -gt 0 ]]; do
  case "$1" in
    --cold) cold=1 ;;
    --runs) runs=$2; shift ;;
    --trees) trees=$2; shift ;;
    --pinned-only) modes=pinned ;;
    --all-only) modes=all ;;
    *) echo "usage: $0 [--cold] [--runs N] [--trees small,large] [--pinned-only|--all-only]" >&2; exit 2 ;;
  esac
  shift
done
build_release

declare -A TREE_ARGS=([small]="10000 100000" [large]="100000 1000000")

run_mode() {  # tree-name dir mode
  local name=$1 dir=$2 mode=$3 pin=() n
  n=$(nproc)
  if [[ $mode == pinned ]]; then pin=(taskset -c 0,1); n=2; fi
  declare -A cmd=(
    [kestova-j1]="$SCAN --jobs 1 $dir"
    [kestova]="$SCAN $dir"
    [du]="du -s -b --apparent-size -x $dir"
    [ncdu]="ncdu -x -0 -o /dev/null $dir"
    [gdu]="gdu -n -p -x $dir"
  )
  local order=(kestova-j1 kestova du ncdu gdu)
  if [[ -n "$FLOOR" ]]; then
    cmd[floor-j1]="$FLOOR -j 1 $dir"; cmd[floor-j$n]="$FLOOR -j $n $dir"
    order+=(floor-j1 "floor-j$n")
  fi
  [[ $cold -eq 1 ]] || warm "${pin[@]}" du -s -b --apparent-size -x "$dir"
  local key="$name-$mode"
  for ((i = 0; i < runs; i++)); do
    for t in "${order[@]}"; do
      [[ $cold -eq 1 ]] && drop_caches
      # shellcheck disable=SC2086
      sample "$key-$t" "${pin[@]}" ${cmd[$t]}
    done
  done
  summarise "${order[@]/#/$key-}"
  echo
  echo "$name tree, $mode ($n processors), $([[ $cold -eq 1 ]] && echo cold || echo warm) cache, median of $runs"
  printf '%-12s %8s %8s %10s\n' tool wall_s cpu_s peak_MiB
  for t in "${order[@]}"; do
    printf '%-12s %8s %8s %10.1f\n' "$t" "${WALL[$key-$t]}" "${CPU[$key-$t]}" \
      "$(awk -v k="${RSS[$key-$t]}" 'BEGIN { print k / 1024 }')"
  done
  for k in kestova kestova-j1; do
    local line="$k time as a ratio to:"
    for t in "${order[@]}"; do
      [[ $t == kestova* ]] && continue
      line+=" $t $(ratio "${WALL[$key-$k]}" "${WALL[$key-$t]}")"
    done
    echo "$line"
  done
}

for name in ${trees//,/ }; do
  read -r folders files <<<"${TREE_ARGS[$name]}"
  dir=$(tree "$name" "$folders" "$files")
  for mode in $modes; do run_mode "$name" "$dir" "$mode"; done
done
