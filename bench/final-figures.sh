#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How long kestova takes from the command to the final figures of the scan of the folder on its
# command line: the splash (1.5 s), the scan, then the window drawn with "Ready" back, at which
# it closes. The small tree (10,000 folders, 100,000 files) and the large one (100,000 folders,
# 1,000,000 files), warm, under a virtual X server; settings and snapshots go to a fresh folder.
# With REVISION, that revision's build runs in turn with this one (built from `git archive` into
# build/bench-rev-window/), and the ratios are printed.
# Usage: bench/final-figures.sh [RUNS [REVISION]]   (default 5)
set -euo pipefail
source "$(dirname "$0")/window.sh"
runs=${1:-5}
rev=${2:-}
build_window
start_x
builds=(this)
declare -A bin=([this]="$KESTOVA")
if [[ -n "$rev" ]]; then
  base="$top/build/bench-rev-window"
  rm -rf "$base/src" && mkdir -p "$base/src"
  git -C "$top" archive "$rev" | tar -x -C "$base/src"
  cmake -S "$base/src" -B "$base/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$base/build" --target kestova >/dev/null
  builds=(rev this)
  bin[rev]="$base/build/shell/kestova"
fi
home=$(mktemp -d)
trap 'kill $XVFB_PID 2>/dev/null; rm -rf "$home" "$TIME_FILE"' EXIT
for name in small large; do
  case $name in
    small) dir=$(tree small 10000 100000) ;;
    large) dir=$(tree large 100000 1000000) ;;
  esac
  for ((i = 0; i < runs; i++)); do
    for b in "${builds[@]}"; do
      XDG_CONFIG_HOME="$home/$b/config" XDG_DATA_HOME="$home/$b/data" KESTOVA_EXIT_WHEN_READY=1 \
        sample "$name-$b" timeout 120 "${bin[$b]}" "$dir"
    done
  done
  for b in "${builds[@]}"; do summarise "$name-$b"; done
  line="$name tree: command to final figures, median of $runs:"
  for b in "${builds[@]}"; do line+=" $b ${WALL[$name-$b]} s"; done
  [[ -n "$rev" ]] && line+=" (this / rev $(ratio "${WALL[$name-this]}" "${WALL[$name-rev]}"))"
  echo "$line"
done
