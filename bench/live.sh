#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Live updates under load: the same writes (200,000 files created, a 10 GiB sparse file copied,
# 50,000 files deleted, a folder of 10,000 files renamed) into a tree, alone and while the
# headless form of the window's live updates (kestova-live-bench) watches the tree, in turn,
# RUNS rounds each. Prints the writer's median seconds both ways and their ratio, then each
# watched round's line: how long after the last write the totals settled, whether they equal a
# fresh scan's, the watcher's CPU time and its memory per watched folder (this process's own;
# the kernel's inotify watches cost it about 1 KiB each more).
#
#   bench/live.sh [RUNS] [--inotify] [--as USER]
#
# fanotify needs root; --inotify forces inotify. --as USER (from root) makes the tree, writes and
# watches as USER on a tree USER owns: inotify as an ordinary user, within that user's budget.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
runs=3 mode="" as=()
while (($#)); do
  case $1 in
    --inotify) mode=--inotify ;;
    --as) as=(setpriv --reuid="$2" --regid="$(id -g "$2")" --clear-groups --); shift ;;
    *) runs=$1 ;;
  esac
  shift
done
build_release
cmake --build "$top/build/bench" --target kestova-live-bench >/dev/null
LIVE="$top/build/bench/bench/kestova-live-bench"
WRITER="$top/bench/live-writer.py"
work=$(mktemp -d "${KESTOVA_BENCH_DIR:-/var/tmp}/live.XXXXXX")
trap 'rm -rf "$work" "$TIME_FILE"' EXIT
if ((${#as[@]})); then chown "${as[1]#--reuid=}" "$work"; fi
"${as[@]}" mkdir -p "$work/tree"
# 10,000 folders there before the scan, so that the memory per watched folder means something.
"${as[@]}" "$GENTREE" --folders 10000 --files 10000 "$work/tree/base" >/dev/null
writes=(200000 10 50000 10000)
alone=() watched=()
for ((i = 0; i < runs; i++)); do
  rm -rf "$work/tree/run"
  alone+=("$("${as[@]}" "$WRITER" "$work/tree/run" "${writes[@]}")")
  rm -rf "$work/tree/run" "$work/ready" "$work/stop"
  "${as[@]}" "$LIVE" $mode --ready "$work/ready" --stop "$work/stop" "$work/tree" \
    >"$work/live.$i" &
  pid=$!
  while [[ ! -f "$work/ready" ]]; do sleep 0.1; done
  watched+=("$("${as[@]}" "$WRITER" "$work/tree/run" "${writes[@]}")")
  touch "$work/stop"
  wait "$pid" || true
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
a=$(median "${alone[@]}") w=$(median "${watched[@]}")
echo "writer alone:    ${alone[*]} s (median $a)"
echo "writer watched:  ${watched[*]} s (median $w, $(ratio "$w" "$a") x alone)"
cat "$work"/live.*
