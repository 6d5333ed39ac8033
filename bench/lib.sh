# Shared helpers of the benchmark scripts (sourced).
#
# measure NAME RUNS CMD...   runs CMD RUNS times, keeps the median wall time, CPU time (user+sys)
#                            and peak resident memory in the global arrays WALL, CPU, RSS.
# Rounds of several tools are interleaved by the callers so that drift hits them all alike.

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
: "${KESTOVA_BENCH_DIR:=/var/tmp/kestova-bench}"
: "${KESTOVA_FLOOR_SRC:=$top/../shared/bench/floor.c}"
declare -A WALL CPU RSS SAMPLES
TIME_FILE=$(mktemp)
trap 'rm -f "$TIME_FILE"' EXIT

build_release() {
  "$top/scripts/install-deps.sh" bench
  cmake -S "$top" -B "$top/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKESTOVA_ENGINE_ONLY=ON >/dev/null
  cmake --build "$top/build/bench" --target kestova-scan kestova-gentree >/dev/null
  SCAN="$top/build/bench/cli/kestova-scan"
  GENTREE="$top/build/bench/bench/kestova-gentree"
  FLOOR=""
  if [[ -f "$KESTOVA_FLOOR_SRC" ]]; then
    FLOOR="$top/build/bench/scan-floor"
    cc -O2 -pthread -o "$FLOOR" "$KESTOVA_FLOOR_SRC"
  else
    echo "bench: $KESTOVA_FLOOR_SRC not found; the floor is left out (set KESTOVA_FLOOR_SRC)" >&2
  fi
}

# tree NAME FOLDERS FILES [extra gentree args]: the path of a generated tree, made once.
tree() {
  local dir="$KESTOVA_BENCH_DIR/$1"
  if [[ ! -f "$dir.done" ]]; then
    echo "bench: generating $1 ($3 files in $2 folders) in $dir" >&2
    rm -rf "$dir"
    mkdir -p "$KESTOVA_BENCH_DIR"
    "$GENTREE" --folders "$2" --files "$3" "${@:4}" "$dir"
    touch "$dir.done"
  fi
  echo "$dir"
}

# One timed run of CMD; appends "wall cpu rss_kb" to SAMPLES[NAME].
sample() {
  local key=$1; shift
  local out
  /usr/bin/time -f '%e %U %S %M' -o "$TIME_FILE" "$@" >/dev/null 2>&1 || true
  out=$(tail -n 1 "$TIME_FILE")
  SAMPLES[$key]+="$(awk '{printf "%s %.2f %s", $1, $2 + $3, $4}' <<<"$out");"
}

median_of() {  # field(1 wall, 2 cpu, 3 rss) NAME
  tr ';' '\n' <<<"${SAMPLES[$2]}" | awk -v f="$1" 'NF { print $f }' | sort -g |
    awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

summarise() {  # NAME...
  local key
  for key in "$@"; do
    WALL[$key]=$(median_of 1 "$key")
    CPU[$key]=$(median_of 2 "$key")
    RSS[$key]=$(median_of 3 "$key")
  done
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

warm() { "$@" >/dev/null 2>&1 || true; }

drop_caches() {
  sync
  if [[ $(id -u) -eq 0 ]]; then echo 3 >/proc/sys/vm/drop_caches; else sudo sh -c 'echo 3 >/proc/sys/vm/drop_caches'; fi
}
