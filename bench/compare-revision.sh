#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The cost of a change to the scanner: kestova-scan of this work tree against the one of an
# earlier revision, on the large tree (1,000,000 files), with one thread and with its default.
#
#   bench/compare-revision.sh REVISION [RUNS]
#
# REVISION is built from `git archive` into build/bench-rev/ (Release, engine only). Rounds are
# interleaved; prints medians of wall time, CPU time and peak memory, and the ratios to REVISION.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
rev=${1:?usage: $0 REVISION [RUNS]}
runs=${2:-9}
build_release
base="$top/build/bench-rev"
rm -rf "$base/src" && mkdir -p "$base/src"
git -C "$top" archive "$rev" | tar -x -C "$base/src"
cmake -S "$base/src" -B "$base/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKESTOVA_ENGINE_ONLY=ON >/dev/null
cmake --build "$base/build" --target kestova-scan >/dev/null
BASE="$base/build/cli/kestova-scan"
dir=$(tree large 100000 1000000)
warm "$SCAN" "$dir"
order=(rev-j1 this-j1 rev this)
declare -A cmd=([rev-j1]="$BASE --jobs 1 $dir" [this-j1]="$SCAN --jobs 1 $dir"
                [rev]="$BASE $dir" [this]="$SCAN $dir")
for ((i = 0; i < runs; i++)); do
  for t in "${order[@]}"; do
    # shellcheck disable=SC2086
    sample "$t" ${cmd[$t]}
  done
done
summarise "${order[@]}"
echo "large tree, warm cache, median of $runs; rev = $rev"
printf '%-8s %8s %8s %10s\n' build wall_s cpu_s peak_MiB
for t in "${order[@]}"; do
  printf '%-8s %8s %8s %10.1f\n' "$t" "${WALL[$t]}" "${CPU[$t]}" "$(awk -v k="${RSS[$t]}" 'BEGIN { print k / 1024 }')"
done
echo "this / rev, 1 thread: wall $(ratio "${WALL[this-j1]}" "${WALL[rev-j1]}") cpu $(ratio "${CPU[this-j1]}" "${CPU[rev-j1]}")"
echo "this / rev, default:  wall $(ratio "${WALL[this]}" "${WALL[rev]}") cpu $(ratio "${CPU[this]}" "${CPU[rev]}")"
