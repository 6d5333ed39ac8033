#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How long the window's event loop goes without turning while live updates apply changes. The
# window (on a virtual X server) scans a generated tree of FOLDERS folders; once the scan has
# ended and the watches are set, a writer creates 100,000 files in 1,000 new folders, renames a
# large subtree within the tree and deletes another. A 5 ms timer in the window logs every gap
# between its turns (KESTOVA_TURN_LOG); printed per mechanism and run: the worst and the 99th
# percentile gap while the watches are set up (scan end to first write) and while the changes are
# applied (first write to SETTLE seconds after the last).
# fanotify runs as root; inotify runs the window as nobody on the same tree.
#
#   bench/live-stall.sh [RUNS] [FOLDERS]   (default 1 run, 100,000 folders; SETTLE=10)
# KESTOVA_WINDOW names another build of the window to measure instead (a before and after).
# MODES="inotify" runs one mechanism only. With PERF_DIR set, perf records the user-interface thread there while the changes are applied.
set -euo pipefail
source "$(dirname "$0")/window.sh"
runs=${1:-1}
folders=${2:-100000}
settle=${SETTLE:-10}
[[ $(id -u) -eq 0 ]] || { echo "live-stall: run as root (fanotify, and the window as nobody for inotify)" >&2; exit 1; }
build_window
KESTOVA=${KESTOVA_WINDOW:-$KESTOVA}  # another build of the window, to compare
start_x
work=$(mktemp -d "${KESTOVA_BENCH_DIR:-/var/tmp}/live-stall.XXXXXX")
chmod 755 "$work"
trap 'kill $XVFB_PID 2>/dev/null; rm -rf "$work" "$TIME_FILE"' EXIT

# The writes; prints the monotonic seconds of the first and the last.
writer() {
  python3 - "$1" <<'PY'
import os, shutil, sys, time
root = sys.argv[1]
def folders(path):
    return sum(1 for _ in os.walk(path))
children = sorted((d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d))),
                  key=lambda d: -folders(os.path.join(root, d)))
start = time.monotonic()
new = os.path.join(root, "new")
os.mkdir(new)
for i in range(100000):
    folder = os.path.join(new, "n%04d" % (i // 100))
    if i % 100 == 0:
        os.mkdir(folder)
    with open(os.path.join(folder, "f%d" % i), "wb") as f:
        f.write(b"x" * 512)
print("%.3f" % time.monotonic(), file=sys.stderr)  # the creations are over
os.rename(os.path.join(root, children[1]), os.path.join(root, children[1] + ".renamed"))
shutil.rmtree(os.path.join(root, children[2]))
print("%.3f %.3f" % (start, time.monotonic()))
PY
}

# gaps LOG FROM_MS TO_MS: "worst W ms, 99th percentile P ms over N turns" for the turns in the span.
gaps() {
  awk -v a="$2" -v b="$3" '$1 != "ready" && $1 >= a && $1 <= b { print $2 }' "$1" | sort -g |
    awk '{ v[NR] = $1 } END { if (!NR) { print "no turns"; exit }
      i = int(NR * 0.99); if (i < 1) i = 1
      printf "worst %.1f ms, 99th percentile %.1f ms over %d turns\n", v[NR], v[i], NR }'
}

for run in $(seq "$runs"); do
  for mode in ${MODES:-fanotify inotify}; do
    rm -rf "$work/tree"
    "$GENTREE" --folders "$folders" --files $((folders * 3)) "$work/tree" >/dev/null
    config=$(fresh_config)
    log="$work/turns.log"
    : >"$log"
    as=()
    if [[ $mode == inotify ]]; then
      chown nobody "$config" "$log"
      as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    fi
    "${as[@]}" env KESTOVA_TURN_LOG="$log" XDG_CONFIG_HOME="$config" HOME="$config" \
      "$KESTOVA" "$work/tree" >"$work/kestova.out" 2>&1 &
    pid=$!
    until grep -q '^ready' "$log"; do
      kill -0 "$pid" 2>/dev/null || { echo "live-stall: kestova ended early" >&2; cat "$work/kestova.out" >&2; exit 1; }
      sleep 0.2
    done
    ready=$(awk '$1 == "ready" { print $2; exit }' "$log")
    sleep 5  # the watches are set a slice per turn
    perf_pid=
    if [[ -n ${PERF_DIR:-} ]]; then  # where the user-interface thread spends the turns
      perf record -q -g -F 999 -k CLOCK_MONOTONIC -t "$pid" -o "$PERF_DIR/$mode.$run.data" >/dev/null 2>&1 &
      perf_pid=$!
    fi
    read -r first last < <(writer "$work/tree" 2>"$work/created")
    sleep "$settle"
    [[ -n $perf_pid ]] && { kill -INT "$perf_pid"; wait "$perf_pid" || true; }
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    from=$(awk -v s="$first" 'BEGIN { printf "%d", s * 1000 }')
    to=$(awk -v s="$last" -v t="$settle" 'BEGIN { printf "%d", (s + t) * 1000 }')
    echo "run $run $mode: writes took $(awk -v a="$first" -v b="$last" 'BEGIN { printf "%.1f", b - a }') s"
    echo "  watch setup:      $(gaps "$log" "$ready" "$from")"
    echo "  changes applied:  $(gaps "$log" "$from" "$to")"
    created=$(awk '{ printf "%d", $1 * 1000 }' "$work/created")
    echo "    creations:      $(gaps "$log" "$from" "$created")"
    echo "    rename, delete: $(gaps "$log" "$created" "$to")"
    cp "$log" "/tmp/live-stall.$mode.$run.log" 2>/dev/null || true
    rm -rf "$config"
  done
done
