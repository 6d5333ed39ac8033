#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The ncdu JSON export and import on the large tree, warm, interleaved:
# - writing: `kestova-scan --ncdu -o FILE` against `ncdu -o FILE` (plain and extended mode, -x),
#   time and peak memory;
# - reading: `kestova-scan --import FILE` of that export (plain, gzip and zstd), time, MB of
#   JSON per second and peak memory.
#
#   bench/compare-ncdu.sh [RUNS]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
runs=${1:-5}
build_release
dir=$(tree large 100000 1000000)
out=$(mktemp -d)
trap 'rm -rf "$out" "$TIME_FILE"' EXIT

warm "$SCAN" "$dir"
writers=(kestova-ncdu ncdu ncdu-e)
for ((i = 0; i < runs; i++)); do
  sample kestova-ncdu "$SCAN" --ncdu -o "$out/kestova.json" "$dir"
  sample ncdu ncdu -0 -x -o "$out/ncdu.json" "$dir"
  sample ncdu-e ncdu -0 -x -e -o "$out/ncdu-e.json" "$dir"
done
summarise "${writers[@]}"
echo
echo "writing the large tree (1,000,000 files), warm, median of $runs"
printf '%-14s %8s %8s %10s\n' tool wall cpu "peak MiB"
for t in "${writers[@]}"; do
  printf '%-14s %8s %8s %10.1f\n' "$t" "${WALL[$t]}" "${CPU[$t]}" \
    "$(awk -v k="${RSS[$t]}" 'BEGIN { print k / 1024 }')"
done
echo "kestova-ncdu time as a ratio to: ncdu $(ratio "${WALL[kestova-ncdu]}" "${WALL[ncdu]}")" \
  "ncdu -e $(ratio "${WALL[kestova-ncdu]}" "${WALL[ncdu-e]}")"

gzip -1 -c "$out/kestova.json" >"$out/kestova.json.gz"
zstd -q -3 -c "$out/kestova.json" >"$out/kestova.json.zst"
readers=(import import-ncdu import-gz import-zst)
declare -A files=([import]=kestova.json [import-ncdu]=ncdu.json [import-gz]=kestova.json.gz
                  [import-zst]=kestova.json.zst)
for ((i = 0; i < runs; i++)); do
  for r in "${readers[@]}"; do sample "$r" "$SCAN" --import "$out/${files[$r]}"; done
done
summarise "${readers[@]}"
echo
echo "reading those files, median of $runs (MB/s of JSON, decompressed)"
printf '%-12s %10s %8s %8s %10s\n' file "JSON MB" wall "MB/s" "peak MiB"
for r in "${readers[@]}"; do
  base=${files[$r]%%.json*}.json
  mb=$(awk -v b="$(stat -c %s "$out/$base")" 'BEGIN { printf "%.1f", b / 1e6 }')
  printf '%-12s %10s %8s %8s %10.1f\n' "$r" "$mb" "${WALL[$r]}" \
    "$(awk -v m="$mb" -v w="${WALL[$r]}" 'BEGIN { if (w > 0) printf "%.0f", m / w; else print "-" }')" \
    "$(awk -v k="${RSS[$r]}" 'BEGIN { print k / 1024 }')"
done
