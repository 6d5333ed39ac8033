#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzzes the ncdu JSON reader with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer
# for a bounded time, starting from real exports (ncdu plain and extended, gdu, kestova-scan) in
# tests/fuzz/ncdu-seeds. Inputs that once crashed are kept there too, so that every run reads
# them again first. Skips, saying so, when clang cannot build a fuzzer.
#
#   scripts/fuzz.sh [SECONDS]   (default 45)
#
# A crash fails the run and leaves the input in build/fuzz/crash-*: keep it in
# tests/fuzz/ncdu-seeds (and as a case of tests/interchange/NcduReaderTest.cpp) with the fix.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-45}
out="$top/build/fuzz"
mkdir -p "$out"

if ! command -v clang++ >/dev/null; then
  echo "fuzz: skipped, clang++ is missing (scripts/install-deps.sh test installs clang)" >&2
  exit 0
fi
fuzzer="$out/ncdu-reader-fuzz"
if ! clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$top" "$top/tests/fuzz/NcduReaderFuzz.cpp" "$top/interchange/NcduReader.cpp" \
    "$top/interchange/ScanFileInput.cpp" -lz -lzstd -o "$fuzzer" 2>"$out/build.log"; then
  if grep -q -- 'libclang_rt.fuzzer\|cannot find.*fuzzer' "$out/build.log"; then
    echo "fuzz: skipped, clang has no libFuzzer runtime (libclang-rt-14-dev)" >&2
    exit 0
  fi
  cat "$out/build.log" >&2
  exit 1
fi

# New inputs go to a scratch corpus; the kept seeds stay as they are.
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
echo "== fuzz: the ncdu reader for ${seconds} s" >&2
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" ASAN_OPTIONS="detect_leaks=1" \
  "$fuzzer" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$out/" "$corpus" "$top/tests/fuzz/ncdu-seeds" \
  2>"$out/fuzz.log" || {
  tail -n 60 "$out/fuzz.log" >&2
  echo "fuzz: the reader broke; the input is in $out/crash-* (keep it in tests/fuzz/ncdu-seeds)" >&2
  exit 1
}
grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$out/fuzz.log" | tail -n 2 >&2
