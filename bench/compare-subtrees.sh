#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The cost of a change to Expand All's listing: ListSubtrees of this work tree against the one of
# an earlier revision, on a tree of many small folders (60,000 folders, 120,000 files), 5
# listings a run, with one thread and with the default.
#
#   bench/compare-subtrees.sh REVISION [RUNS]
#
# REVISION is built from `git archive` into build/bench-rev-subtrees/ (Release, engine only),
# with this tree's bench program dropped in. Runs are interleaved pairs (farm-bench --vs); read
# the medians of wall and CPU time and the ratio this / REVISION.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
rev=${1:?usage: $0 REVISION [RUNS]}
runs=${2:-9}
build_release
cmake --build "$top/build/bench" --target kestova-subtree-listing-bench >/dev/null
THIS="$top/build/bench/bench/kestova-subtree-listing-bench"
base="$top/build/bench-rev-subtrees"
rm -rf "$base/src" && mkdir -p "$base/src"
git -C "$top" archive "$rev" | tar -x -C "$base/src"
cp "$top/bench/SubtreeListingBench.cpp" "$base/src/bench/"
if ! grep -q kestova-subtree-listing-bench "$base/src/bench/CMakeLists.txt"; then
  printf '%s\n' 'add_executable(kestova-subtree-listing-bench SubtreeListingBench.cpp)' \
    'target_link_libraries(kestova-subtree-listing-bench PRIVATE kestova_platform_core)' \
    >>"$base/src/bench/CMakeLists.txt"
fi
cmake -S "$base/src" -B "$base/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKESTOVA_ENGINE_ONLY=ON >/dev/null
cmake --build "$base/build" --target kestova-subtree-listing-bench >/dev/null
BASE="$base/build/bench/kestova-subtree-listing-bench"
dir=$(tree small-folders 60000 120000)
for jobs in 1 0; do
  echo "== threads $jobs (0: default); A = this tree, B = $rev"
  farm-bench -n "$runs" --timeout 600 --vs "$BASE --threads $jobs $dir" -- "$THIS" --threads "$jobs" "$dir"
done
