#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The cost of snapshots on the large tree (100,000 folders): kestova-scan with and without
# --save (saves into a new file and into one that holds a snapshot alternate), warm,
# interleaved; then kestova-snapshot-bench on the
# same tree (making, saving and loading the snapshot, the file's growth per folder).
#
#   bench/snapshot.sh [RUNS]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
runs=${1:-7}
build_release
cmake --build "$top/build/bench" --target kestova-snapshot-bench >/dev/null
dir=$(tree large 100000 1000000)
db=$(mktemp -d)
trap 'rm -rf "$db" "$TIME_FILE"' EXIT
warm "$SCAN" "$dir"
for ((i = 0; i < runs; i++)); do
  sample plain "$SCAN" "$dir"
  sample save "$SCAN" --save --db "$db/s.sqlite" "$dir"
  if (( i % 2 )); then rm -f "$db"/s.sqlite*; fi
done
summarise plain save
echo "large tree, warm, median of $runs"
printf '%-8s %6s s\n' plain "${WALL[plain]}"
printf '%-8s %6s s  (%s x plain)\n' --save "${WALL[save]}" "$(ratio "${WALL[save]}" "${WALL[plain]}")"
echo
"$top/build/bench/bench/kestova-snapshot-bench" --rounds "$runs" "$dir"
